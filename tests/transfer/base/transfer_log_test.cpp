#include "transfer/base/TransferLog.h"
#include "transfer/base/LogPacking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Frees itself through Release only, like any log; the test owns one reference.
struct LogRef
{
    CTransferLog* log = new CTransferLog(9);
    ~LogRef() { log->Release(); }
    CTransferLog* operator->() const { return log; }
};

std::string Text(ITransferLog* log)
{
    std::string text;
    log->GetText(text);
    return text;
}

int Lines(ITransferLog* log)
{
    int lines = -1;
    log->GetStats(nullptr, nullptr, &lines, nullptr);
    return lines;
}

int Dropped(ITransferLog* log)
{
    int dropped = -1;
    log->GetStats(nullptr, nullptr, nullptr, &dropped);
    return dropped;
}

// A sink that takes at most `limit` bytes per write.
class CMemorySink : public StreamInterface
{
public:
    explicit CMemorySink(int32_t limit = INT32_MAX) : m_limit(limit) {}
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* bytes, int32_t count) override
    {
        ++m_writes;
        if (count > m_limit)
            return m_short ? Write(bytes, m_limit) : -1;
        m_data.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
        return count;
    }
    int64_t Tell() override { return -1; }
    int64_t Seek(int64_t, int) override { return -1; }

    std::string m_data;
    int m_writes = 0;
    int32_t m_limit;
    // Beyond the limit: a short write of limit bytes rather than a failure.
    bool m_short = false;
};

void FillLines(ITransferLog* log, int count)
{
    for (int i = 0; i < count; ++i)
        log->AppendFormat(kLogStatus, "line %d", i);
}

} // namespace

TEST(TransferLog, EachKindHasItsPrefix)
{
    const struct
    {
        int kind;
        const char* text;
    } cases[] = {
        {kLogStatus, "S:\tabc\r\n"},
        {kLogError, "E:\tabc\r\n"},
        {kLogSent, ">:\tabc\r\n"},
        {kLogReceived, "<:\tabc\r\n"},
        {kLogDetail, "D:\tabc\r\n"},
        {kLogContinuation, "\tabc"},
        {kLogRaw, "abc"},
        {7, "S:\tabc\r\n"},
        {-3, "S:\tabc\r\n"},
    };
    for (const auto& c : cases)
    {
        LogRef log;
        log->AppendLine(c.kind, "abc");
        EXPECT_EQ(Text(log.log), c.text) << "kind " << c.kind;
        EXPECT_EQ(Lines(log.log), 1) << "kind " << c.kind;
    }
}

TEST(TransferLog, ContinuationExtendsTheCurrentLine)
{
    LogRef log;
    log->AppendLine(kLogStatus, "abc");
    log->AppendLine(kLogContinuation, "def");
    EXPECT_EQ(Text(log.log), "S:\tabc\r\n\tdef");
    EXPECT_EQ(Lines(log.log), 2);

    log->AppendLine(kLogContinuation, "ghi\t");
    EXPECT_EQ(Text(log.log), "S:\tabc\r\n\tdefghi");
    EXPECT_EQ(Lines(log.log), 2);

    log->AppendLine(kLogError, "x");
    EXPECT_EQ(Text(log.log), "S:\tabc\r\n\tdefghi\r\nE:\tx\r\n");
    EXPECT_EQ(Lines(log.log), 3);

    log->AppendLine(kLogContinuation, "end\n");
    EXPECT_EQ(Text(log.log), "S:\tabc\r\n\tdefghi\r\nE:\tx\r\n\tend\r\n");
    EXPECT_EQ(Lines(log.log), 4);
}

TEST(TransferLog, InnerLineBreaksBecomeIndentedLines)
{
    LogRef log;
    log->AppendLine(kLogSent, "a\r\nb\n");
    EXPECT_EQ(Text(log.log), ">:\ta\r\n\tb\r\n");
    EXPECT_EQ(Lines(log.log), 2);

    log->AppendLine(kLogReceived, "c\nd");
    EXPECT_EQ(Text(log.log), ">:\ta\r\n\tb\r\n<:\tc\r\n\td\r\n");
    EXPECT_EQ(Lines(log.log), 4);
}

// Appends that follow earlier text: what is trimmed, which breaks are
// rewritten and which passwords are hidden depends on both.
TEST(TransferLog, AppendedTextKeepsItsShape)
{
    const struct
    {
        const char* before; // raw text logged first
        int kind;
        const char* text;
        const char* expected;
        int lines;
    } cases[] = {
        {"", kLogContinuation, "\t\t", "", 0},
        {"x\t", kLogContinuation, "\t", "x\t", 1},
        {"x\t", kLogContinuation, "y\t\t", "x\ty", 1},
        {"", kLogStatus, "a\r\r\nb", "S:\ta\r\r\n\tb\r\n", 2},
        {"", kLogStatus, "a\n\n", "S:\ta\r\n\t\r\n", 2},
        {"", kLogSent, "USER x\nPASS y", ">:\tUSER x\r\n\tPASS ****\r\n", 2},
        {"", kLogReceived, "PASS y", "<:\tPASS y\r\n", 1},
        {"", kLogStatus, "user@host:1 and a://b", "S:\tuser@host:1 and a://b\r\n", 1},
        {"", kLogError, "see http://u:pw@h/ now", "E:\tsee http://u:****@h/ now\r\n", 1},
        {"open", kLogSent, "pass z\r\n", "open\r\n>:\tpass ****\r\n", 2},
        {"open", kLogRaw, "\r\nPASS raw://u:p@h", "open\r\nPASS raw://u:p@h", 2},
    };
    for (const auto& c : cases)
    {
        LogRef log;
        log->AppendLine(kLogRaw, c.before);
        log->AppendLine(c.kind, c.text);
        EXPECT_EQ(Text(log.log), c.expected) << c.before << "|" << c.text;
        EXPECT_EQ(Lines(log.log), c.lines) << c.before << "|" << c.text;
    }
}

TEST(TransferLog, RawTextCountsItsLines)
{
    LogRef log;
    log->AppendLine(kLogRaw, "one\r\ntw");
    EXPECT_EQ(Lines(log.log), 2);
    log->AppendLine(kLogRaw, "o\r\n");
    EXPECT_EQ(Text(log.log), "one\r\ntwo\r\n");
    EXPECT_EQ(Lines(log.log), 2);
    // A new status line first ends an open raw line.
    log->AppendLine(kLogRaw, "x\t");
    log->AppendLine(kLogStatus, "y");
    EXPECT_EQ(Text(log.log), "one\r\ntwo\r\nx\t\r\nS:\ty\r\n");
    EXPECT_EQ(Lines(log.log), 4);
}

TEST(TransferLog, SentPassCommandIsMasked)
{
    LogRef log;
    log->AppendLine(kLogSent, "PASS hunter2");
    log->AppendFormat(kLogSent, "pass %s", "hunter2");
    log->AppendLine(kLogReceived, "PASS visible-in-reply");
    EXPECT_EQ(Text(log.log), ">:\tPASS ****\r\n>:\tpass ****\r\n<:\tPASS visible-in-reply\r\n");
}

// A sent request header keeps every credential out of the log, NTLM and
// Negotiate as well as Basic, for the server and for the proxy.
TEST(TransferLog, SentCredentialFieldsAreMasked)
{
    LogRef log;
    log->AppendLine(kLogSent, "GET / HTTP/1.1\r\nAuthorization: NTLM TlRMTVNTUAADAAAA\r\n"
                              "Proxy-Authorization: Negotiate YIIGhgYGKwYB\r\n");
    EXPECT_EQ(Text(log.log), ">:\tGET / HTTP/1.1\r\n\tAuthorization: *****\r\n\tProxy-Authorization: *****\r\n");
}

TEST(TransferLog, UrlPasswordsAreMaskedExceptInRawText)
{
    LogRef log;
    log->AppendLine(kLogSent,
                    "GET ftp://bob:hunter2@ftp.example.com/f HTTP/1.0\r\nHost: ftp.example.com:21\r\n");
    log->AppendMessage(kLogStatus, 39, "ftp://bob:hunter2@ftp.example.com/f");
    log->AppendLine(kLogRaw, "ftp://bob:hunter2@h/\r\n");
    EXPECT_EQ(Text(log.log),
              ">:\tGET ftp://bob:****@ftp.example.com/f HTTP/1.0\r\n\tHost: ftp.example.com:21\r\n"
              "S:\tSending request: \"ftp://bob:****@ftp.example.com/f\".\r\n"
              "ftp://bob:hunter2@h/\r\n");
}

TEST(TransferLog, MessagesOutsideTheTableAppendNothing)
{
    LogRef log;
    log->AppendMessage(kLogStatus, 53);
    log->AppendMessage(kLogStatus, -1);
    EXPECT_EQ(Text(log.log), "");
    EXPECT_EQ(log->GetChangeCount(), 0u);

    log->AppendMessage(kLogError, 4, "host", 21);
    log->AppendMessage(kLogStatus, 42, 3);
    EXPECT_EQ(Text(log.log), "E:\tConnected to host:21.\r\nS:\t--- Retry #3 ---\r\n");
    EXPECT_EQ(log->GetChangeCount(), 2u);
    EXPECT_EQ(log->Reserved(1, 2, 3), -1);
}

TEST(TransferLog, TextPartIsCutToTheText)
{
    LogRef log;
    log->AppendLine(kLogRaw, "0123456789");
    const struct
    {
        size_t offset, length;
        const char* part;
    } cases[] = {
        {0, 10, "0123456789"}, {2, 3, "234"}, {8, 100, "89"},           {0, 0, ""},
        {10, 1, ""},           {50, 5, ""},   {3, SIZE_MAX, "3456789"},
    };
    for (const auto& c : cases)
    {
        std::string part = "stale";
        EXPECT_EQ(log->GetTextPart(part, c.offset, c.length), std::string(c.part).size());
        EXPECT_EQ(part, c.part) << c.offset << "+" << c.length;
    }
}

TEST(TransferLog, WriteTakeAndFlushLines)
{
    LogRef log;
    FillLines(log.log, 3);
    log->AppendLine(kLogContinuation, "open");

    CMemorySink sink;
    EXPECT_EQ(log->WriteLines(2, sink), 22);
    EXPECT_EQ(sink.m_data, "S:\tline 0\r\nS:\tline 1\r\n");
    EXPECT_EQ(Lines(log.log), 4);

    std::string removed;
    log->TakeLines(1, &removed);
    EXPECT_EQ(removed, "S:\tline 0\r\n");
    EXPECT_EQ(Lines(log.log), 3);
    EXPECT_EQ(Dropped(log.log), 1);

    CMemorySink all;
    EXPECT_EQ(log->FlushLines(10, all), 27);
    EXPECT_EQ(all.m_data, "S:\tline 1\r\nS:\tline 2\r\n\topen");
    EXPECT_EQ(Text(log.log), "");
    EXPECT_EQ(Lines(log.log), 0);
    EXPECT_EQ(Dropped(log.log), 4);

    removed = "stale";
    log->TakeLines(-5, &removed);
    EXPECT_EQ(removed, "");
    EXPECT_EQ(Dropped(log.log), 4);
}

TEST(TransferLog, FailedFlushKeepsTheLines)
{
    LogRef log;
    FillLines(log.log, 3);
    const uint32_t changes = log->GetChangeCount();
    CMemorySink refusing(5);
    EXPECT_EQ(log->FlushLines(2, refusing), -1);
    EXPECT_EQ(Lines(log.log), 3);
    EXPECT_EQ(Dropped(log.log), 0);
    EXPECT_EQ(log->GetChangeCount(), changes);
}

// A short write (a disk filling up) takes some lines whole: those leave the
// log, and the rest, the cut line included, stay for the next flush.
TEST(TransferLog, ShortFlushDropsOnlyTheLinesWrittenWhole)
{
    LogRef log;
    FillLines(log.log, 3);
    CMemorySink shortSink(15);
    shortSink.m_short = true;
    EXPECT_EQ(log->FlushLines(3, shortSink), 15);
    EXPECT_EQ(Lines(log.log), 2);
    EXPECT_EQ(Dropped(log.log), 1);
    EXPECT_EQ(Text(log.log), "S:\tline 1\r\nS:\tline 2\r\n");
}

TEST(TransferLog, ClearCountsLinesAsDropped)
{
    LogRef log;
    FillLines(log.log, 4);
    log->TakeLines(1);
    log->Clear();
    EXPECT_EQ(Text(log.log), "");
    EXPECT_EQ(Lines(log.log), 0);
    EXPECT_EQ(Dropped(log.log), 4);
}

TEST(TransferLog, TrimLogFallsBackToHalfTheLimit)
{
    LogRef log;
    FillLines(log.log, 1999);
    TrimLog(log.log, 2000);
    EXPECT_EQ(Lines(log.log), 1999);
    EXPECT_EQ(Dropped(log.log), 0);

    log->AppendLine(kLogStatus, "newest");
    TrimLog(log.log, 2000);
    EXPECT_EQ(Lines(log.log), 1000);
    EXPECT_EQ(Dropped(log.log), 1000);
    std::string first;
    log->GetTextPart(first, 0, 12);
    EXPECT_EQ(first, "S:\tline 1000");
    const std::string text = Text(log.log);
    EXPECT_TRUE(text.ends_with("S:\tline 1998\r\nS:\tnewest\r\n"));

    // The caller's reference is its own: one AddRef now gives 2.
    EXPECT_EQ(log->AddRef(), 2);
    log->Release();
}

TEST(TransferLog, TrimLogWithoutRoomEmptiesTheLog)
{
    for (int limit : {0, 1, -7})
    {
        LogRef log;
        FillLines(log.log, 5);
        TrimLog(log.log, limit);
        EXPECT_EQ(Lines(log.log), 0) << limit;
        EXPECT_EQ(Dropped(log.log), 5) << limit;
    }
    TrimLog(nullptr, 10);
}

namespace
{

struct ObserverCalls
{
    std::vector<int>* order;
    int tag;
};

void RecordCall(void* userData)
{
    auto* calls = static_cast<ObserverCalls*>(userData);
    calls->order->push_back(calls->tag);
}

void OtherCallback(void*) {}

} // namespace

// The name and the observers share one part made on demand: setting or
// clearing one leaves the other as it was.
TEST(TransferLog, NameAndObserversAreKeptApartFromEachOther)
{
    LogRef log;
    EXPECT_EQ(log->GetName(), "");
    log->SetName("");
    EXPECT_EQ(log->GetName(), "");
    std::vector<int> order;
    ObserverCalls first{&order, 1};
    log->AddObserver(RecordCall, &first);
    log->SetName("queue");
    EXPECT_EQ(log->GetName(), "queue");
    log->SetName("");
    EXPECT_EQ(log->GetName(), "");
    log->AppendLine(kLogStatus, "one");
    EXPECT_EQ(order, std::vector<int>{1});
    log->RemoveObserver(RecordCall, nullptr);
    log->SetName("again");
    log->AppendLine(kLogStatus, "two");
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_EQ(log->GetName(), "again");
}

TEST(TransferLog, ObserversAreCalledLastAddedFirst)
{
    LogRef log;
    std::vector<int> order;
    ObserverCalls first{&order, 1};
    ObserverCalls second{&order, 2};
    log->AddObserver(RecordCall, &first);
    log->AddObserver(RecordCall, &second);
    log->AddObserver(nullptr, &first);
    log->AppendLine(kLogStatus, "a");
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(log->GetChangeCount(), 1u);

    order.clear();
    log->RemoveObserver(nullptr, &second);
    log->Clear();
    EXPECT_EQ(order, (std::vector<int>{1}));

    order.clear();
    log->AddObserver(OtherCallback, &first);
    log->RemoveObserver(RecordCall, nullptr);
    log->RemoveObserver(nullptr, nullptr);
    log->AppendLine(kLogStatus, "b");
    EXPECT_TRUE(order.empty());
    log->RemoveObserver(nullptr, &first);
}

namespace
{

struct SelfRemover
{
    CTransferLog* log;
    int calls = 0;
};

void RemoveSelf(void* userData)
{
    auto* self = static_cast<SelfRemover*>(userData);
    ++self->calls;
    self->log->RemoveObserver(RemoveSelf, nullptr);
}

} // namespace

TEST(TransferLog, ObserverMayRemoveItselfWhileCalled)
{
    LogRef log;
    SelfRemover first{log.log};
    SelfRemover second{log.log};
    log->AddObserver(RemoveSelf, &first);
    log->AddObserver(RemoveSelf, &second);
    log->AppendLine(kLogStatus, "a");
    log->AppendLine(kLogStatus, "b");
    // Both were called for the first change, since it began with both listed.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
}

namespace
{

class CCountedLog : public CTransferLog
{
public:
    explicit CCountedLog(std::atomic<int>* deletions) : m_deletions(deletions) {}

protected:
    ~CCountedLog() override { m_deletions->fetch_add(1); }

private:
    std::atomic<int>* m_deletions;
};

} // namespace

TEST(TransferLog, ReferencesFromSeveralThreadsFreeOnce)
{
    std::atomic<int> deletions{0};
    auto* log = new CCountedLog(&deletions);
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        log->AddRef();
        threads.emplace_back(
            [log, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    log->AddRef();
                    log->AppendFormat(kLogDetail, "thread %d round %d", t, i);
                    log->Release();
                }
                log->Release();
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(deletions.load(), 0);
    EXPECT_EQ(Lines(log), kThreads * kRounds);
    EXPECT_EQ(log->Release(), 0);
    EXPECT_EQ(deletions.load(), 1);
}

// A compacted log reads, counts and changes as before: an open last line is
// still continued, and lines still leave from the front.
TEST(TransferLog, CompactedLogReadsAndChangesAsBefore)
{
    LogRef log;
    log->AppendLine(kLogSent, "GET /f/file5.txt HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nConnection: Keep-Alive\r\n");
    FillLines(log.log, 30);
    log->AppendLine(kLogContinuation, "open");
    const std::string text = Text(log.log);
    uint32_t changes = 0;
    size_t length = 0;
    log->GetStats(&changes, &length, nullptr, nullptr);
    const int lines = Lines(log.log);

    for (int round = 0; round < 2; ++round)
    {
        log->Compact();
        uint32_t changesAfter = 0;
        size_t lengthAfter = 0;
        log->GetStats(&changesAfter, &lengthAfter, nullptr, nullptr);
        EXPECT_EQ(changesAfter, changes);
        EXPECT_EQ(lengthAfter, length);
        EXPECT_EQ(Lines(log.log), lines);
        std::string part;
        EXPECT_EQ(log->GetTextPart(part, 3, 5), 5u);
        EXPECT_EQ(part, text.substr(3, 5));
        EXPECT_EQ(Text(log.log), text);
    }

    log->Compact();
    log->AppendLine(kLogContinuation, " line");
    EXPECT_EQ(Text(log.log), text + " line");
    EXPECT_EQ(Lines(log.log), lines);

    log->Compact();
    std::string removed;
    log->TakeLines(1, &removed);
    EXPECT_EQ(removed, ">:\tGET /f/file5.txt HTTP/1.1\r\n");
    EXPECT_EQ(Dropped(log.log), 1);

    log->Compact();
    log->Clear();
    EXPECT_EQ(Text(log.log), "");
    log->GetStats(nullptr, &length, nullptr, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(LogPacking, TextComesBackExactly)
{
    std::string noise;
    uint32_t state = 7;
    for (int i = 0; i < 3000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        noise.push_back(static_cast<char>(state >> 24));
    }
    const std::string typical = "S:\tTransferring...\r\nS:\tConnecting to 127.0.0.1:8080...\r\n"
                                "<:\tHTTP/1.1 200 OK\r\n\tContent-Type: text/plain\r\n\tContent-Length: 1024\r\n";
    const std::string packed = PackLogText(typical);
    ASSERT_FALSE(packed.empty());
    EXPECT_LT(packed.size(), typical.size() / 2);
    EXPECT_EQ(UnpackLogText(packed, typical.size()), typical);
    // A length other than the text's gives nothing rather than a cut text.
    EXPECT_EQ(UnpackLogText(packed, typical.size() - 1), "");
    EXPECT_EQ(UnpackLogText(packed, typical.size() + 1), "");

    const std::string longText = typical + std::string(20000, 'x') + typical;
    EXPECT_EQ(UnpackLogText(PackLogText(longText), longText.size()), longText);
    // Bytes that do not pack smaller are left to the caller.
    EXPECT_EQ(PackLogText(noise), "");
    EXPECT_EQ(PackLogText(""), "");
}

// count letters that repeat nothing, the same for the same seed.
static std::string RandomLetters(int count, uint32_t seed)
{
    std::string letters;
    for (int i = 0; i < count; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        letters.push_back(static_cast<char>('a' + (seed >> 24) % 26));
    }
    return letters;
}

// Texts whose matches reach the edges of what packing may use: the far end
// of the window, the longest match, matches running from the dictionary
// into the text, and positions past 65,536 bytes.
TEST(LogPacking, EdgeTextsComeBackExactly)
{
    const std::string random = RandomLetters(4096, 11);
    std::string allBytes;
    for (int round = 0; round < 3; ++round)
        for (int byte = 0; byte < 256; ++byte)
            allBytes.push_back(static_cast<char>(byte));
    std::string wide;
    for (int i = 0; wide.size() < 80000; ++i)
        wide += "S:\tline " + std::to_string(i % 5000) + " of a long log\r\n";
    const std::string texts[] = {
        random + random,                                       // one match 4,096 bytes back
        random.substr(0, 4095) + random,                       // nearly as far
        std::string(2000, 'x'),                                // matches of the longest length
        "S:\tTransfer finished.\r\nS:\tTransfer finished.\r\n", // from the dictionary into the text
        allBytes,
        wide,
        wide + random + wide,
        "\tAccept: */*\r\n\t\r\nz",
    };
    for (const std::string& text : texts)
    {
        const std::string packed = PackLogText(text);
        if (packed.empty())
            continue; // kept as it is by the caller
        EXPECT_LT(packed.size(), text.size());
        EXPECT_EQ(UnpackLogText(packed, text.size()), text) << text.substr(0, 40);
    }
    EXPECT_FALSE(PackLogText(random + random).empty());
    EXPECT_FALSE(PackLogText(wide).empty());
    EXPECT_EQ(PackLogText("x"), "");
}

// Every cut of a real log, so that every way its last bits fall into bytes
// comes back, and a log of some 650 bytes keeps under 170.
TEST(LogPacking, TypicalLogPacksSmall)
{
    const std::string log = "S:\tTransferring...\r\nS:\tConnecting to 127.0.0.1:41527...\r\n"
                            "S:\tConnected to 127.0.0.1:41527.\r\nS:\tSending request: \"HTTP GET\".\r\n"
                            ">:\tGET /f/file50.txt HTTP/1.1\r\n\tHost: 127.0.0.1:41527\r\n"
                            "\tAccept-Encoding: gzip, deflate\r\n\tConnection: Keep-Alive\r\n\t\r\n"
                            "S:\tReceived reply.\r\n<:\tHTTP/1.1 200 OK\r\n\tServer: nginx/1.22.1\r\n"
                            "\tDate: Fri, 11 Dec 2026 13:14:27 GMT\r\n\tContent-Type: text/plain\r\n"
                            "\tContent-Length: 1024\r\n\tLast-Modified: Fri, 11 Dec 2026 13:06:45 GMT\r\n"
                            "\tConnection: keep-alive\r\n\tETag: \"6b1bf565-400\"\r\n\tAccept-Ranges: bytes\r\n"
                            "\t\r\nS:\tDownloading HTTP body.\r\n"
                            "S:\tFile: \"out/file50.txt\", size: 1024, modified: 12/11/2026 13:06:45.\r\n"
                            "S:\tTransfer finished.\r\n"
                            "S:\tTotal bytes received: 1.23 KB (1264 Bytes), total bytes sent: 109 Bytes.\r\n";
    EXPECT_LT(PackLogText(log).size(), 170u);
    for (size_t length = 1; length <= log.size(); ++length)
    {
        const std::string text = log.substr(0, length);
        const std::string packed = PackLogText(text);
        if (!packed.empty())
        {
            ASSERT_EQ(UnpackLogText(packed, length), text) << length;
        }
    }
}


// A crawl's request logs repeat each other far more than they repeat the
// fixed texts: host, agent, dates, a site's own header. Once one of them is
// the model, the next pack to a fraction of what the fixed texts give, and
// a log packed against an earlier model still comes back after a newer one
// took over. The logs here carry a long token of their own, so that any
// model another test made first serves them badly and one of them becomes
// the next model within the interval between models.
TEST(LogPacking, LaterLogsPackAgainstAnEarlierOne)
{
    const std::string token = RandomLetters(400, 23);
    const auto log = [&](int n) {
        const std::string path = "/p/" + std::to_string(n) + ".html";
        return "S:\tTransferring...\r\nS:\tSending request: \"HTTP GET\".\r\n>:\tGET " + path +
               " HTTP/1.1\r\n\tHost: 127.0.0.1:43915\r\n\tUser-Agent: Tanglewarden 1.0 ()\r\n\t\r\n"
               "S:\tReceived reply.\r\n<:\tHTTP/1.1 200 OK\r\n\tServer: nginx/1.22.1\r\n"
               "\tDate: Sun, 13 Dec 2026 19:45:" + std::to_string(10 + n % 50) + " GMT\r\n"
               "\tX-Site-Token: " + token + "\r\n\tContent-Length: " + std::to_string(5000 + n) +
               "\r\n\t\r\nS:\tFile: \"cache/http/127.0.0.1 43915" + path + "\", size: " + std::to_string(5000 + n) +
               ".\r\nS:\tTransfer finished.\r\n";
    };
    const std::string first = log(0);
    const std::string firstPacked = PackLogText(first);
    ASSERT_FALSE(firstPacked.empty());
    size_t packedSize = firstPacked.size();
    int n = 1;
    // A new model at most every 4,096 packings.
    for (; n < 5000 && packedSize * 5 > first.size(); ++n)
    {
        const std::string text = log(n);
        const std::string packed = PackLogText(text);
        ASSERT_EQ(UnpackLogText(packed, text.size()), text) << n;
        packedSize = packed.size();
    }
    EXPECT_LT(packedSize * 5, first.size()) << "after " << n << " logs";
    const std::string later = log(n);
    EXPECT_LT(PackLogText(later).size() * 5, later.size());
    EXPECT_EQ(UnpackLogText(firstPacked, first.size()), first);
}
