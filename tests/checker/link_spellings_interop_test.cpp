// One site (tests/fixtures/checker/spellings) checked over HTTP (nginx), over
// FTP (vsftpd, the same files) and as local files, by a plain path and by a
// "file:" address: what the check finds must not depend on the way the pages
// are reached. A start page whose meta refresh and link lead to pages with
// links of their own, checked one level deep; an applet whose archive lies
// below its codebase; a text file asked for with its FTP type code.

#include "FixtureSite.h"
#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "foundation/links/UrlParts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

const std::string kSpellingsFolder = std::string(TW_FIXTURES_DIR) + "/checker/spellings";

class SpellingsCheck : public testing::Test
{
protected:
    void SetUp() override { m_site.Start(); }

    void Check(const std::string& start, int recursion)
    {
        CTaskSettings task(m_site.Fill(start), &m_crawl.Settings());
        task.SetInt(TASK_RECURSION, recursion);
        // As a new task checks: the links at the depth limit are checked.
        task.SetInt(TASK_FINISH_ON_MAX_REC, 1);
        task.SetInt(TASK_FILTER_PROTOCOLS, (1 << URL_SCHEME_HTTP) | (1 << URL_SCHEME_FTP));
        m_crawl.Check(task);
    }

    // Nothing is left pending.
    void ExpectSettled() { EXPECT_EQ(CountState(kStateWaiting) + CountState(kStateProcessing), 0); }

    int CountState(int state)
    {
        CLinkChecker& engine = m_crawl.Engine();
        int count = 0;
        for (int i = 0; i < engine.GetLinkCount(); ++i)
            count += engine.GetNodeAt(i)->m_state == state;
        return count;
    }

    CFixtureSite m_site{kSpellingsFolder, "www"};
    CRealCrawl m_crawl;
};

// Same depth, same tree: the pages at the depth limit are checked, and read
// for their links neither over a server nor from local files.
TEST_F(SpellingsCheck, OneDepthGivesOneTreeHoweverThePagesAreReached)
{
    const std::string root = m_site.Root();
    const std::string folder = root.substr(root.rfind('/') + 1);
    for (const std::string& start :
         {std::string("@WEB@/start.html"), std::string("@FTPURL@/start.html"),
          std::string("@ROOT@/start.html"), std::string("file://@ROOT@/start.html"),
          "@ROOT@/../" + folder + "//start.html"})
    {
        SCOPED_TRACE(start);
        Check(start, 1);
        ExpectSettled();
        CLinkChecker& engine = m_crawl.Engine();
        EXPECT_EQ(engine.GetLinkCount(), 3);
        const CLinkNode& page = *engine.GetNodeAt(0);
        EXPECT_EQ(page.m_state, kStateDownloaded);
        std::map<std::string, int> links;
        for (const CLinkNode* link : page.GetChildren())
            links[std::string(link->GetName())] = link->m_state;
        EXPECT_EQ(links,
                  (std::map<std::string, int>{{"next.html", kStateInfoOnly}, {"file.html", kStateInfoOnly}}));
    }
}

// A level deeper, the pages at depth 1 are read: their links are the same
// rows whichever way the site is reached: start, next, file; deeper.html,
// deeper.png, start.html again and deepest.html below them, all there.
TEST_F(SpellingsCheck, TwoLevelsReadTheSamePagesOverEveryWay)
{
    for (const char* start :
         {"@WEB@/start.html", "@FTPURL@/start.html", "@ROOT@/start.html", "file://@ROOT@/start.html"})
    {
        SCOPED_TRACE(start);
        Check(start, 2);
        ExpectSettled();
        EXPECT_EQ(m_crawl.Engine().GetLinkCount(), 7);
        EXPECT_EQ(CountState(kStateBroken), 0);
    }
}

// The archive is found below the applet's codebase, not beside the page.
TEST_F(SpellingsCheck, AnAppletsArchiveIsLookedForBelowItsCodebase)
{
    for (const char* start : {"@WEB@/applet.html", "@FTPURL@/applet.html", "@ROOT@/applet.html"})
    {
        SCOPED_TRACE(start);
        Check(start, 3);
        CLinkChecker& engine = m_crawl.Engine();
        bool archiveSeen = false;
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode& node = *engine.GetNodeAt(i);
            if (node.m_tagType != kLinkAppletArchive)
                continue;
            archiveSeen = true;
            EXPECT_TRUE(node.m_url.view().ends_with("/base/classes.txt")) << node.m_url;
            EXPECT_TRUE(node.m_state == kStateDownloaded || node.m_state == kStateInfoOnly)
                << node.m_url << ": " << node.GetStateText();
        }
        EXPECT_TRUE(archiveSeen);
    }
}

// An FTP address with its type code names the file without it.
TEST_F(SpellingsCheck, AnFtpTypeCodeIsNoPartOfTheFileName)
{
    for (const char* start : {"@FTPURL@/notes.txt;type=a", "@FTPURL@/notes.txt;type=i"})
    {
        SCOPED_TRACE(start);
        Check(start, 1);
        const CLinkNode& root = *m_crawl.Engine().GetNodeAt(0);
        EXPECT_NE(root.m_state, kStateBroken) << root.GetStateText();
        EXPECT_EQ(root.m_size, 18) << root.GetStateText();
    }
}

} // namespace
