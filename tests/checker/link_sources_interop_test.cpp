// The sources a browser loads beyond plain links, checked end to end: the
// pages of tests/fixtures/checker/sources (one per kind of source, each
// naming a working and a missing target) served by nginx, crawled by the
// engine over the real transfer manager with the real page link extraction.
// The broken links found are exactly the planted ones, each under the page
// or style sheet that names it and with its tag type; what only looks like a
// link (markup inside TEXTAREA and TITLE, a second HREF, a reference in a
// CSS comment or string) is never asked for.

#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"

#include "foundation/markup/LinkWalk.h"
#include "foundation/text/Escaping.h"

#include "tests/servers/NginxServer.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

namespace
{
const std::string kSourcesFolder = std::string(TW_FIXTURES_DIR) + "/checker/sources";

// URL, parent URL and tag type of a broken link, paths relative to the site.
using Broken = std::tuple<std::string, std::string, int>;

class LinkSources : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_web.Start()) << m_web.ErrorLog();
        namespace fs = std::filesystem;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSourcesFolder))
        {
            if (!entry.is_regular_file())
                continue;
            ASSERT_TRUE(m_web.WriteDocument(fs::relative(entry.path(), kSourcesFolder).string(),
                                            ReadWhole(entry.path().string())));
        }
        m_site = "http://127.0.0.1:" + std::to_string(m_web.HttpPort()) + "/";
    }

    void Check()
    {
        CTaskSettings task(m_site + "index.html", &m_crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        m_crawl.Check(task);
    }

    // The path of a URL of the site, percent-decoded (whether a blank in a
    // reference is sent as "%20" is the resolver's business); the URL
    // itself for any other.
    std::string Relative(const std::string& url) const
    {
        return url.starts_with(m_site) ? UnescapeChars(url.substr(m_site.size()), '%') : url;
    }

    CNginxServer m_web;
    CRealCrawl m_crawl;
    std::string m_site;
};

TEST_F(LinkSources, ExactlyThePlantedBrokenLinksUnderTheirParentsWithTheirTagTypes)
{
    Check();
    const std::set<Broken> expected = {
        // A linked sheet's references resolve against the sheet, an imported
        // sheet's against itself, and each shows under its sheet.
        {"css/parts/gone.css", "css/main.css", kLinkCssImport},
        {"img/missing bg.png", "css/main.css", kLinkCssUrl},
        {"img/gone).png", "css/main.css", kLinkCssUrl},
        {"css/parts/nothere.png", "css/parts/more.css", kLinkCssUrl},
        // STYLE content and style attributes resolve against the page.
        {"img/style-gone.png", "style.html", kLinkCssUrl},
        {"img/attr-gone.png", "style.html", kLinkCssUrl},
        {"img/srcset-gone.png", "srcset.html", kLinkImgSrc},
        {"img/source-gone.webp", "srcset.html", kLinkMediaSrc},
        {"icon-gone.ico", "media.html", kLinkLinkHref},
        {"media/preload-gone.woff2", "media.html", kLinkLinkHref},
        {"img/poster-gone.jpg", "media.html", kLinkMediaSrc},
        {"media/source-gone.mp4", "media.html", kLinkMediaSrc},
        {"media/track-gone.vtt", "media.html", kLinkMediaSrc},
        {"media/object-gone.svg", "media.html", kLinkObjectSrc},
        // An XHTML page is a page: its links are checked.
        {"xhtml-gone.html", "page.xhtml", kLinkAHref},
        // The rest of a page after a TEXTAREA is read as markup again.
        {"after-text-gone.html", "text-only.html", kLinkAHref},
        {"first-gone.html", "twice.html", kLinkAHref},
    };
    std::set<Broken> found;
    std::set<std::string> urls;
    CLinkChecker& engine = m_crawl.Engine();
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        const CLinkNode& node = *engine.GetNodeAt(i);
        urls.insert(Relative(node.m_url.str()));
        EXPECT_NE(node.m_state, kStateWaiting) << node.m_url;
        EXPECT_NE(node.m_state, kStateProcessing) << node.m_url;
        if (node.m_state == kStateBroken)
        {
            found.insert({Relative(node.m_url.str()), Relative(node.GetReferrer().str()), node.m_tagType});
            EXPECT_EQ(node.GetErrorDetail(), 1001) << node.m_url; // 404
        }
    }
    EXPECT_EQ(found, expected);

    // The working targets of each kind were reached, each sheet was read.
    for (const char* reached : {"css/main.css", "css/parts/more.css", "img/ok.png", "media/ok.webm", "media/ok.vtt"})
        EXPECT_EQ(urls.count(reached), 1u) << reached;
    // Texts that only look like links are none.
    for (const char* never : {"title-not-a-link.html", "textarea-not-a-link.html", "textarea-not-an-image.png",
                              "second-not-a-link.html", "img/commented-out.png", "img/in-a-string.png"})
        EXPECT_EQ(urls.count(never), 0u) << never;
    const std::string log = m_web.AccessLog();
    EXPECT_EQ(log.find("not-a"), std::string::npos) << log;
}
} // namespace
