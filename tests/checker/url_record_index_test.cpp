#include "checker/UrlRecord.h"
#include "checker/UrlRecordIndex.h"

#include "foundation/text/SharedText.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string KeyOf(int i)
{
    return "http://site.test/dir" + std::to_string(i % 7) + "/page" + std::to_string(i) + ".html";
}
} // namespace

// Enough keys to grow the table many times over and to fill several record
// blocks: every record stays where it was made and is found by its key.
TEST(UrlRecordIndex, RecordsStayPutAndAreFoundThroughGrowth)
{
    constexpr int kKeys = 5000;
    CUrlRecordIndex index;
    std::vector<CUrlRecord*> made;
    for (int i = 0; i < kKeys; ++i)
    {
        made.push_back(index.FindOrAdd(KeyOf(i)));
        made.back()->m_jobId = i + 1;
    }
    ASSERT_EQ(index.GetCount(), size_t(kKeys));
    for (int i = 0; i < kKeys; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(index.Find(KeyOf(i)), made[size_t(i)]);
        EXPECT_EQ(index.FindOrAdd(KeyOf(i)), made[size_t(i)]);
        EXPECT_EQ(made[size_t(i)]->GetKey(), KeyOf(i));
        EXPECT_EQ(made[size_t(i)]->m_jobId, i + 1);
    }
    EXPECT_EQ(index.GetCount(), size_t(kKeys));
    EXPECT_EQ(index.Find("http://site.test/dir0/page5000.html"), nullptr);
}

// A key handed over as a shared text is the record's key: the one text, found
// again however the key is spelt out.
TEST(UrlRecordIndex, ASharedKeyIsKeptNotCopied)
{
    CUrlRecordIndex index;
    const CSharedText url("http://site.test/a.html");
    CUrlRecord* record = index.FindOrAddShared(url);
    EXPECT_EQ(record->GetKey().c_str(), url.c_str());
    EXPECT_EQ(index.FindOrAdd(std::string("http://site.test/a.html")), record);
    EXPECT_NE(index.FindOrAddShared(CSharedText("http://site.test/a.html/")), record);
}

// Repetitions come back in the order they joined, each record's own, however
// they interleave in the table; Clear forgets them.
TEST(UrlRecordIndex, RepetitionsChainInJoiningOrder)
{
    CUrlRecordIndex index;
    CUrlRecord& a = *index.FindOrAdd("http://site.test/a");
    CUrlRecord& b = *index.FindOrAdd("http://site.test/b");
    // Link ids: a first at 100, b first at 101, then a, b, a, a.
    index.AddRepeat(a, 100, 102);
    index.AddRepeat(b, 101, 103);
    index.AddRepeat(a, 100, 104);
    index.AddRepeat(a, 100, 250);
    const auto chain = [&index](int first)
    {
        std::vector<int> ids;
        for (int id = index.NextRepeat(first); id != 0 && ids.size() < 10; id = index.NextRepeat(id))
            ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(chain(100), (std::vector<int>{102, 104, 250}));
    EXPECT_EQ(chain(101), (std::vector<int>{103}));
    EXPECT_EQ(chain(5000), std::vector<int>{});
    index.Clear();
    EXPECT_EQ(chain(100), std::vector<int>{});
    EXPECT_EQ(index.GetCount(), 0u);
}

// Dates keep their status; the facts kept aside read as unset until set.
TEST(UrlRecordIndex, PackedFieldsReadBackWhole)
{
    CUrlRecordIndex index;
    CUrlRecord& record = *index.FindOrAdd("http://site.test/a");
    EXPECT_FALSE(record.GetLocalTime().IsValid());
    EXPECT_FALSE(record.GetRemoteTime().IsValid());
    EXPECT_TRUE(record.GetContentUrl().empty());
    EXPECT_EQ(record.GetLocalAttributes(), 0u);
    COleDateTime time;
    time.m_dt = 45000.25;
    record.SetRemoteTime(time);
    EXPECT_EQ(record.GetRemoteTime(), time);
    EXPECT_FALSE(record.GetLocalTime().IsValid());
    record.SetContentUrl("http://site.test/a/");
    record.SetLocalAttributes(0x20);
    EXPECT_EQ(record.GetContentUrl(), "http://site.test/a/");
    EXPECT_EQ(record.GetLocalAttributes(), 0x20u);
    EXPECT_TRUE(record.GetContentLocation().empty());
}

// A record counts the occurrences of its URL per tag type, one tag in place
// and any others aside: each step says whether the count crossed zero, and
// the counts read back after every step, whichever place a tag was given.
TEST(UrlRecordIndex, TagCountsCrossZeroOncePerTag)
{
    struct Step
    {
        int tag;
        int delta;
        bool crossed;
    };
    const Step steps[] = {
        {1, +1, true},  {1, +1, false}, {4, +1, true},  {3, +1, true},  // 1 in place, 4 and 3 aside
        {1, -1, false}, {1, -1, true},  {5, +1, true},                  // 5 takes the freed place
        {4, -1, true},  {4, +1, true},  {1, +1, true},  {3, -1, true},  // 1 now kept aside
        {5, -1, true},  {1, -1, true},  {4, -1, true},
    };
    CUrlRecordIndex index;
    CUrlRecord& record = *index.FindOrAdd("http://site.test/next.html");
    int expected[8] = {};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(record.AddTagOccurrences(step.tag, step.delta), step.crossed);
        expected[step.tag] += step.delta;
        for (int tag = 0; tag < 8; ++tag)
            EXPECT_EQ(record.CountTagOccurrences(tag), expected[tag]) << tag;
    }
}
