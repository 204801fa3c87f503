/*
 * Checks how CLinkExtractor turns one reference into a link node, or into none. It does this
 * through a table of cases, each built from small setup structs into a CTaskSettings and a
 * CExtractedPage and fed to OnLink once. Standalone tests then parse real markup and walk it with
 * WalkLinks, feed FTP listing entries through OnListingEntry, and flip a stop source partway
 * through. Every test builds the task, the page and a CLinkNodePool before the extractor. The
 * table test also hands the page's base href and META charset to UseDocumentHead before any OnLink
 * call. Results are read back through GetNodes in the order they were added.
 */
#include "checker/FormData.h"
#include "checker/LinkExtractor.h"
#include "checker/LinkNames.h"
#include "checker/TaskSettings.h"

#include "foundation/markup/LinkWalk.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/markup/XmlParser.h"
#include "foundation/files/DirectoryTree.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

// The case tables name only the fields that differ from their defaults; GCC
// warns about the others although they have default initialisers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace
{

// The default protocol mask of TaskSetup, with bits 1 and 2 set: 2 | 4 = 6. The ftp case in the
// table is filtered because bit 3, which the listing test marks as ftp, is not in this mask.
constexpr int kHttpAndHttps = (1 << 1) | (1 << 2);

// Describes the page a reference was found on. The defaults give an internal HTML web page at
// depth 0 and site level 0. base may contain "{tmp}". Only base through headerCharset reach
// CExtractedPage. baseHref and metaCharset are given to UseDocumentHead instead.
struct PageSetup
{
    std::string base = "http://h.test/dir/page.html";
    // The node made from a link is expected at this depth plus one.
    int depth = 0;
    int siteLevel = 0;
    int type = kTypeHtml;
    bool external = false;
    std::string headerCharset; // the charset of the HTTP header
    std::string baseHref;      // the page's first <base href>
    std::string metaCharset;   // the charset its META declares
};

// Task options of a case. collectFiltered and subdomains are set on the page by MakePage, not on
// CTaskSettings; the rest go through MakeTask.
struct TaskSetup
{
    int recursion = 5;
    // The only rows that change it set 3, and they expect fragment-only and form links to produce
    // no node.
    int action = 0;
    bool followExternal = false;
    int protocols = kHttpAndHttps;
    // An empty text leaves the exclude filter off. Otherwise it holds ';'-separated patterns such
    // as "*.zip", or plain texts such as "/skip/".
    const char* exclude = "";
    bool keepEmpty = false;
    bool collectFiltered = true;
    bool subdomains = false;
};

// The node a case expects. The defaults describe a kept internal link waiting at site level 1, of
// unknown type and without a fragment. When kept is false, no node may be added and the other
// fields go unchecked.
struct Expected
{
    bool kept = true;
    // Compared after "{tmp}" expansion. An empty url is expected where the reference could not be
    // resolved, or for javascript:.
    std::string url;
    std::string name;
    std::string fragment;
    int state = kStateWaiting;
    int scope = kScopeInternal;
    int type = kTypeUnknown;
    int siteLevel = 1;
    // Compared with m_sourceText. The Latin-1 cases set it because the stored source holds the
    // UTF-8 form of a byte given in the page's charset.
    std::string source; // the source text when it is not the value as it stands
};

// One table row. title names the case in gtest output, tag is the kind of reference handed to
// OnLink, and value is the raw attribute text.
struct OnLinkCase
{
    const char* title;
    PageSetup page;
    TaskSetup task;
    int tag;
    std::string value;
    Expected want;
};

// "{tmp}" in a case's texts stands for a temporary folder holding a
// sub-folder "sub", so local cases have a real file system under them.
std::string Expand(std::string text, const std::string& folder)
{
    // Replaces every "{tmp}" with the folder path. For example, "{tmp}/sub" with folder "/t" gives
    // "/t/sub".
    const std::string_view mark = "{tmp}";
    // The next search starts after the inserted folder, not the mark. A folder path that itself
    // contains "{tmp}" is therefore never expanded again, and the loop ends.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + folder.size()))
        text.replace(at, mark.size(), folder);
    return text;
}

// Builds the task for a case: recursion and action go in as integer settings, and the external,
// protocol and keep-empty options are set on the task's filter.
CTaskSettings MakeTask(const TaskSetup& setup)
{
    CTaskSettings task;
    task.SetInt(TASK_RECURSION, setup.recursion);
    task.SetInt(TASK_ACTION, setup.action);
    CTaskFilter& filter = task.GetFilter();
    filter.m_external = setup.followExternal;
    filter.m_protocolMask = setup.protocols;
    filter.m_keepEmptyTags = setup.keepEmpty;
    // Reads the first character, so exclude must not be null; the default is an empty literal. An
    // empty text skips the exclude setup entirely, leaving the filter's exclusion disabled.
    if (setup.exclude[0])
    {
        // The patterns are split on ';' and only take effect once exclusion is enabled on the next
        // line.
        filter.SetExcludeText(setup.exclude, ';');
        filter.SetExcludeEnabled(true);
    }
    return task;
}

// Builds the page for a case with base expanded against the temporary folder. subdomains and
// collectFiltered come from the task setup because they are fields of the page.
CExtractedPage MakePage(const PageSetup& setup, const TaskSetup& task, const std::string& folder)
{
    CExtractedPage page;
    page.m_baseUrl = Expand(setup.base, folder);
    page.m_depth = setup.depth;
    page.m_siteLevel = setup.siteLevel;
    page.m_linkType = setup.type;
    page.m_external = setup.external;
    page.m_treatSubdomains = task.subdomains;
    page.m_collectFiltered = task.collectFiltered;
    // The HTTP header's charset. The Latin-1 header case expects it to win over a "utf-8" META
    // charset given through UseDocumentHead.
    page.m_charset = setup.headerCharset;
    return page;
}

// The first element of a parsed snippet.
CXmlNode& FirstElement(CXmlNode& root, const std::string& markup)
{
    // gtest's ASSERT macros need a function returning void, so this helper, which returns a
    // reference, reports through EXPECT.
    EXPECT_TRUE(CXmlParser(CXmlParser::kHtml).ParseString(root, markup, nullptr));
    EXPECT_GT(root.GetChildCount(), 0u);
    return *root.GetChild(0);
}

const OnLinkCase kOnLinkCases[] = {
    {"relative link below the page's folder", {}, {}, kLinkAHref, "sub/a.html",
     {.url = "http://h.test/dir/sub/a.html", .name = "sub/a.html"}},
    {"a path from the root stays on the page's site", {}, {}, kLinkImgSrc, "/img/a.png",
     {.url = "http://h.test/img/a.png", .name = "/img/a.png"}},
    {"fragment only names the page itself", {}, {}, kLinkAHref, "#top",
     {.url = "http://h.test/dir/page.html", .name = "#top", .fragment = "#top"}},
    {"fragment begins at the first '#', as in a browser", {}, {}, kLinkAHref, "other.html#a#b",
     {.url = "http://h.test/dir/other.html", .name = "other.html", .fragment = "#a#b"}},
    // What browsers do with a reference before resolving it.
    {"white space around a reference is dropped", {}, {}, kLinkAHref, "  sub/a.html\n",
     {.url = "http://h.test/dir/sub/a.html", .name = "sub/a.html"}},
    {"a line end inside a reference is dropped", {}, {}, kLinkAHref, "exi\r\nsts.html",
     {.url = "http://h.test/dir/exists.html", .name = "exists.html"}},
    {"a white space reference is an empty one", {}, {}, kLinkAHref, " \t ", {.kept = false}},
    {"scheme and host in capitals are the same site", {}, {}, kLinkAHref, "HTTP://H.TEST/x",
     {.url = "http://h.test/x", .name = "HTTP://H.TEST/x"}},
    {"the page's own folder", {}, {}, kLinkAHref, "./", {.url = "http://h.test/dir/", .name = "./"}},
    {"a query alone stays on the page", {}, {}, kLinkAHref, "?y=1",
     {.url = "http://h.test/dir/page.html?y=1", .name = "?y=1"}},
    {"a dot segment inside a path goes", {}, {}, kLinkAHref, "g/../h.html",
     {.url = "http://h.test/dir/h.html", .name = "g/../h.html"}},
    // Schemes this program does not fetch are shown, never requested.
    {"news is not supported", {}, {}, kLinkAHref, "news:comp.ai",
     {.url = "news:comp.ai", .name = "news:comp.ai", .state = kStateNotSupported, .scope = kScopeNotSupported,
      .siteLevel = 0}},
    {"tel is not supported", {}, {}, kLinkAHref, "TEL:+123",
     {.url = "tel:+123", .name = "TEL:+123", .state = kStateNotSupported, .scope = kScopeNotSupported,
      .siteLevel = 0}},
    {"data is not supported", {}, {}, kLinkImgSrc, "data:image/png;base64,iVBO/../x",
     {.url = "data:image/png;base64,iVBO/../x", .name = "data:image/png;base64,iVBO/../x",
      .state = kStateNotSupported, .scope = kScopeNotSupported, .siteLevel = 0}},
    {"irc is not supported", {}, {}, kLinkAHref, "irc://irc.test/chan",
     {.url = "irc://irc.test/chan", .name = "irc://irc.test/chan", .state = kStateNotSupported,
      .scope = kScopeNotSupported, .siteLevel = 0}},
    // The page's <base href>, itself read against the page.
    {"links resolve against the base href", {.baseHref = "/sub/"}, {}, kLinkAHref, "a.html",
     {.url = "http://h.test/sub/a.html", .name = "a.html"}},
    {"a relative base href is read against the page", {.baseHref = " ../other/x.html"}, {}, kLinkImgSrc,
     "../a.png", {.url = "http://h.test/a.png", .name = "../a.png"}},
    {"a base href on another host leaves the site", {.baseHref = "http://cdn.test/"}, {}, kLinkImgSrc, "a.png",
     {.url = "http://cdn.test/a.png", .name = "a.png", .state = kStateIsExternal, .scope = kScopeExternal,
      .siteLevel = 0}},
    {"a base href that is no base is ignored", {.baseHref = "javascript:void(0)"}, {}, kLinkAHref, "a.html",
     {.url = "http://h.test/dir/a.html", .name = "a.html"}},
    // Non-ASCII references: read in the page's charset, sent as UTF-8.
    {"a UTF-8 reference is escaped as UTF-8", {}, {}, kLinkAHref, "caf\xC3\xA9.html",
     {.url = "http://h.test/dir/caf%C3%A9.html", .name = "caf\xC3\xA9.html"}},
    {"a Latin-1 page's reference by the HTTP header", {.headerCharset = "ISO-8859-1", .metaCharset = "utf-8"}, {},
     kLinkAHref, "caf\xE9.html",
     {.url = "http://h.test/dir/caf%C3%A9.html", .name = "caf\xC3\xA9.html", .source = "caf\xC3\xA9.html"}},
    {"a Latin-1 page's reference by its META", {.metaCharset = "windows-1252"}, {}, kLinkAHref, "caf\xE9.html",
     {.url = "http://h.test/dir/caf%C3%A9.html", .name = "caf\xC3\xA9.html", .source = "caf\xC3\xA9.html"}},
    {"a local reference's query and fragment are no part of the file", {.base = "{tmp}/page.html"}, {},
     kLinkAHref, "a%20b.html?x=1#f", {.url = "{tmp}/a b.html", .name = "a%20b.html?x=1", .fragment = "#f"}},
    {"A NAME adds nothing", {}, {}, kLinkAName, "anchor", {.kept = false}},
    {"empty value is dropped by default", {}, {}, kLinkImgSrc, "", {.kept = false}},
    {"empty value kept by the filter is broken", {}, {.keepEmpty = true}, kLinkImgSrc, "",
     {.state = kStateBroken, .scope = kScopeUnknown, .siteLevel = 0}},
    {"fragment only while downloading links is dropped", {}, {.action = 3}, kLinkAHref, "#top", {.kept = false}},
    {"protocol-relative takes the https page's scheme", {.base = "https://h.test/"}, {}, kLinkScriptSrc,
     "//cdn.test/x.js",
     {.url = "https://cdn.test/x.js", .name = "https://cdn.test/x.js", .state = kStateIsExternal,
      .scope = kScopeExternal, .siteLevel = 0}},
    {"protocol-relative to the same host is internal", {}, {}, kLinkAHref, "//h.test/a%20b.html",
     {.url = "http://h.test/a%20b.html", .name = "http://h.test/a%20b.html"}},
    // A browser on a "file:" page gives "//host/x" the page's scheme.
    {"protocol-relative on a local page names this machine's file", {.base = "{tmp}/page.html"}, {}, kLinkAHref,
     "//localhost/srv/x.html", {.url = "/srv/x.html", .name = "/srv/x.html"}},
    {"protocol-relative on a local page to another host is no web address", {.base = "{tmp}/page.html"},
     {.followExternal = true}, kLinkAHref, "//cdn.test/x",
     {.url = "file://cdn.test/x", .name = "//cdn.test/x", .state = kStateNotSupported, .scope = kScopeNotSupported,
      .siteLevel = 0}},
    // Only a typed address means home by "~/": a page's is a relative path.
    {"a home path on a web page is a path below the page", {}, {}, kLinkAHref, "~/x.html",
     {.url = "http://h.test/dir/~/x.html", .name = "~/x.html"}},
    {"a home path on a local page is a path below the page", {.base = "{tmp}/page.html"}, {}, kLinkAHref,
     "~/x.html", {.url = "{tmp}/~/x.html", .name = "~/x.html"}},
    {"repeated slashes of a local reference are one", {.base = "{tmp}/page.html"}, {}, kLinkAHref,
     "sub//.//x.html", {.url = "{tmp}/sub/x.html", .name = "sub//.//x.html"}},
    {"a trailing slash of a local reference stays for the system to refuse", {.base = "{tmp}/page.html"}, {},
     kLinkAHref, "a.html/", {.url = "{tmp}/a.html/", .name = "a.html/"}},
    {"file: reference is a decoded local path, not supported", {}, {}, kLinkAHref, "file:///srv/a%20b.txt",
     {.url = "/srv/a b.txt", .name = "/srv/a b.txt", .state = kStateNotSupported, .scope = kScopeNotSupported,
      .siteLevel = 0}},
    {"file: of another host is never the local path below the root", {}, {}, kLinkAHref, "file://host/x",
     {.url = "file://host/x", .name = "file://host/x", .state = kStateNotSupported, .scope = kScopeNotSupported,
      .siteLevel = 0}},
    // A browser opens a "file:" link of a local page (never of a web page).
    {"file: reference of a local page is checked as a relative one", {.base = "{tmp}/page.html"}, {}, kLinkAHref,
     "file:///srv/a%20b.html#f", {.url = "/srv/a b.html", .name = "file:///srv/a%20b.html", .fragment = "#f"}},
    {"file: reference of this machine on a local page", {.base = "{tmp}/page.html"}, {}, kLinkImgSrc,
     "file://localhost/srv/x.png", {.url = "/srv/x.png", .name = "file://localhost/srv/x.png"}},
    {"file: of another host on a local page is not supported", {.base = "{tmp}/page.html"}, {}, kLinkAHref,
     "file://host/x",
     {.url = "file://host/x", .name = "file://host/x", .state = kStateNotSupported, .scope = kScopeNotSupported,
      .siteLevel = 0}},
    {"a web reference is resolved still percent-encoded", {}, {}, kLinkAHref, "a%20b%2Fc.html",
     {.url = "http://h.test/dir/a%20b%2Fc.html", .name = "a%20b%2Fc.html"}},
    {"a reference of a local page is decoded to its file", {.base = "{tmp}/page.html"}, {}, kLinkAHref,
     "my%20file.html", {.url = "{tmp}/my file.html", .name = "my%20file.html"}},
    {"a path from the root of a local page names a local file", {.base = "{tmp}/page.html"}, {}, kLinkAHref,
     "/srv/a%20b.html", {.url = "/srv/a b.html", .name = "/srv/a%20b.html"}},
    {"mailto is not supported", {}, {}, kLinkAHref, "MailTo:someone@h.test",
     {.url = "MailTo:someone@h.test", .name = "MailTo:someone@h.test", .state = kStateNotSupported,
      .scope = kScopeNotSupported, .type = kTypeMailto, .siteLevel = 0}},
    {"javascript is not supported", {}, {}, kLinkAHref, "JavaScript:go('#x')",
     {.name = "JavaScript:go('#x')", .state = kStateNotSupported, .scope = kScopeNotSupported,
      .type = kTypeScript, .siteLevel = 0}},
    {"another host is external and not followed", {}, {}, kLinkAHref, "http://other.test/x",
     {.url = "http://other.test/x", .name = "http://other.test/x", .state = kStateIsExternal,
      .scope = kScopeExternal, .siteLevel = 0}},
    {"another host is followed when the task says so", {}, {.followExternal = true}, kLinkAHref,
     "http://other.test/x",
     {.url = "http://other.test/x", .name = "http://other.test/x", .scope = kScopeExternal, .siteLevel = 0}},
    {"a subdomain is the same site when subdomains count", {}, {.subdomains = true}, kLinkAHref,
     "http://www.h.test/x", {.url = "http://www.h.test/x", .name = "http://www.h.test/x"}},
    {"the links of an external page are extra external", {.siteLevel = 0, .external = true}, {}, kLinkAHref,
     "x.html",
     {.url = "http://h.test/dir/x.html", .name = "x.html", .state = kStateIsExternal,
      .scope = kScopeExtraExternal}},
    {"at the recursion depth a link waits as max recursion", {.depth = 1, .siteLevel = 1}, {.recursion = 2},
     kLinkAHref, "x.html",
     {.url = "http://h.test/dir/x.html", .name = "x.html", .state = kStateMaxRecursion, .siteLevel = 2}},
    {"an excluded link is collected as filtered", {}, {.exclude = "*.zip"}, kLinkAHref, "a.zip",
     {.url = "http://h.test/dir/a.zip", .name = "a.zip", .state = kStateFiltered}},
    // The filter page's boxes say "URL contains": a plain text is found
    // anywhere in the address, so the link is never requested.
    {"an exclude text without wildcards is found within the address", {}, {.exclude = "/skip/"}, kLinkAHref,
     "skip/s1.html", {.url = "http://h.test/dir/skip/s1.html", .name = "skip/s1.html", .state = kStateFiltered}},
    {"an exclude text leaves addresses without it alone", {}, {.exclude = "/skip/"}, kLinkAHref, "keep/s1.html",
     {.url = "http://h.test/dir/keep/s1.html", .name = "keep/s1.html"}},
    {"an excluded link is dropped when filtered links are not collected", {},
     {.exclude = "*.zip", .collectFiltered = false}, kLinkAHref, "a.zip", {.kept = false}},
    {"a scheme outside the protocol mask is filtered", {}, {}, kLinkAHref, "ftp://h.test/x",
     {.url = "ftp://h.test/x", .name = "ftp://h.test/x", .state = kStateFiltered, .scope = kScopeExternal,
      .siteLevel = 0}},
    {"a folder below a local folder is a local folder link", {.base = "{tmp}/", .type = kTypeLocalFolder}, {},
     kLinkAHref, "sub", {.url = "{tmp}/sub", .name = "sub", .type = kTypeLocalFolder}},
    {"a folder named by a local page is not supported", {.base = "{tmp}/page.html"}, {}, kLinkAHref, "sub",
     {.url = "{tmp}/sub", .name = "sub", .state = kStateNotSupported}},
    {"an address that names no host is broken, never looked up", {}, {}, kLinkAHref, "http://localhost]/",
     {.name = "http://localhost]/", .state = kStateBroken, .scope = kScopeUnknown, .siteLevel = 0}},
    {"an unresolvable reference is broken", {.base = "{tmp}/page.html"}, {}, kLinkAHref, "\\\\server\\x",
     {.name = "\\\\server\\x", .state = kStateBroken, .scope = kScopeUnknown, .siteLevel = 0}},
    {"a form posts to its resolved action on the same site", {}, {}, kLinkFormAction, "/cgi/post",
     {.url = "http://h.test/cgi/post", .name = "FORM Action=\"/cgi/post\"", .state = kStateDownloaded,
      .type = kTypeForm}},
    {"a form of a local page names a local file, as a browser resolves it", {.base = "{tmp}/page.html"}, {},
     kLinkFormAction, "send?x=1",
     {.url = "{tmp}/send", .name = "FORM Action=\"send?x=1\"", .state = kStateDownloaded, .type = kTypeForm}},
    // The path the crawl took to a page is not the form's: a page met first
    // by way of another site gives its forms the same interest.
    {"a form keeps its interest whatever way led to its page", {.depth = 2, .siteLevel = 1}, {}, kLinkFormAction,
     "p",
     {.url = "http://h.test/dir/p", .name = "FORM Action=\"p\"", .state = kStateDownloaded, .type = kTypeForm,
      .siteLevel = 2}},
    {"a form on an external page is extra external", {.external = true}, {}, kLinkFormAction, "p",
     {.url = "http://h.test/dir/p", .name = "FORM Action=\"p\"", .state = kStateDownloaded,
      .scope = kScopeExtraExternal, .type = kTypeForm, .siteLevel = 0}},
    {"a form on a subdomain is not the same site", {}, {.subdomains = true}, kLinkFormAction,
     "http://www.h.test/p",
     {.url = "http://www.h.test/p", .name = "FORM Action=\"http://www.h.test/p\"", .state = kStateDownloaded,
      .scope = kScopeExternal, .type = kTypeForm, .siteLevel = 0}},
    {"forms are dropped while downloading links", {}, {.action = 3}, kLinkFormAction, "/cgi/post",
     {.kept = false}},
};

// Failures and test lists show the case's title, not its bytes.
void PrintTo(const OnLinkCase& c, std::ostream* os)
{
    *os << c.title;
}

// A fixture with no state of its own; each instance receives one OnLinkCase through GetParam.
class OnLinkTable : public ::testing::TestWithParam<OnLinkCase>
{
};

// Runs one table case and checks every field of the single node it should produce. The same form
// element is passed for every tag, so form-action cases have a form to read fields from. Other
// tags are expected to leave GetForm null.
TEST_P(OnLinkTable, ClassifiesTheReference)
{
    const OnLinkCase& c = GetParam();
    // The temporary folder gives "{tmp}" cases a real directory with "sub" inside it. The
    // local-folder case expects "sub" to be a folder link, and "a.html/" to stay unresolved on the
    // file system.
    CTempFolder folder;
    ASSERT_TRUE(CreateDirectoryTree(folder / "sub"));
    const CTaskSettings task = MakeTask(c.task);
    CLinkNodePool pool;
    CLinkExtractor extractor(MakePage(c.page, c.task, folder.Path()), task, nullptr, pool);
    // Called before OnLink so the base href and META charset apply to the reference. The base href
    // and Latin-1 META cases depend on this order.
    extractor.UseDocumentHead(c.page.baseHref, c.page.metaCharset);

    auto root = CXmlNode::Create();
    CXmlNode& element = FirstElement(*root, "<form action=\"x\"><input name=\"q\" value=\"1\"></form>");
    // The reference is classified once. Any node it yields is appended to GetNodes.
    extractor.OnLink(c.tag, c.value, element, 0);

    // A dropped reference must leave no node at all; nothing else is checked.
    if (!c.want.kept)
    {
        EXPECT_TRUE(extractor.GetNodes().empty());
        return;
    }
    // ASSERT, not EXPECT, so that indexing element 0 below happens only when exactly one node
    // exists.
    ASSERT_EQ(1u, extractor.GetNodes().size());
    const CLinkNode& node = *extractor.GetNodes()[0];
    // Expected URLs and names are expanded too, since local cases write them relative to "{tmp}".
    EXPECT_EQ(Expand(c.want.url, folder.Path()), node.m_url);
    EXPECT_EQ(Expand(c.want.name, folder.Path()), node.GetName());
    EXPECT_EQ(c.want.fragment, node.GetFragment());
    EXPECT_EQ(c.want.state, node.m_state);
    EXPECT_EQ(c.want.scope, node.m_scope);
    EXPECT_EQ(c.want.type, node.m_linkType);
    EXPECT_EQ(c.want.siteLevel, node.m_siteLevel);
    // Broken nodes must carry the detail code 102; every other state must carry 0.
    EXPECT_EQ(c.want.state == kStateBroken ? 102 : 0, node.GetErrorDetail());
    // Never requested, the link says why it is broken itself.
    if (c.want.state == kStateBroken)
    {
        // An empty name gives plain "Broken", as in the kept empty-value case. Otherwise the name
        // is appended: the "\\\\server\\x" case expects "Broken, cannot parse URL: \\\\server\\x".
        EXPECT_EQ(c.want.name.empty() ? "Broken" : "Broken, cannot parse URL: " + c.want.name, node.GetStateText());
    }
    // Every node starts the same way, whatever became of it.
    EXPECT_EQ(c.page.depth + 1, node.m_depth);
    EXPECT_EQ(-1, node.m_linkId);
    // The raw attribute value is kept as the source text unless the case names a different one.
    EXPECT_EQ(c.want.source.empty() ? c.value : c.want.source, node.m_sourceText);
    // The page keeps it for all its links once they are merged.
    EXPECT_EQ(Expand(c.page.base, folder.Path()), extractor.GetLinksReferrer());
    EXPECT_EQ(c.tag, node.m_tagType);
    // Exactly the form-type nodes carry parsed form data.
    EXPECT_EQ(c.want.type == kTypeForm, node.GetForm() != nullptr);
}

// Test names must be letters, digits and underscores, so cases are named by index ("case0",
// "case1", ...). Inserting a row renumbers those after it, and PrintTo supplies the readable
// title.
INSTANTIATE_TEST_SUITE_P(Rules, OnLinkTable, ::testing::ValuesIn(kOnLinkCases),
                         [](const ::testing::TestParamInfo<OnLinkCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// The form is the only element in the snippet that yields a link. The node must carry the form's
// resolved action, its method, its source markup and its submit string.
TEST(LinkExtractorTest, FormLinkCarriesTheParsedFormAndTheTagPosition)
{
    CTaskSettings task;
    CExtractedPage page;
    page.m_baseUrl = "http://h.test/dir/page.html";
    CLinkNodePool pool;
    CLinkExtractor extractor(page, task, nullptr, pool);
    auto root = CXmlNode::Create();
    CXmlNode& form = FirstElement(*root, "<p>x</p>\n<form method=\"post\" action=\"send\"><input name=\"q\" "
                                         "value=\"a b\"></form>");
    (void)form;
    // Walks the whole parsed tree, so every element is offered to the extractor, not only the one
    // FirstElement returned.
    WalkLinks(*root, extractor, 0, ~0u, nullptr);

    ASSERT_EQ(1u, extractor.GetNodes().size());
    const CLinkNode& node = *extractor.GetNodes()[0];
    ASSERT_NE(nullptr, node.GetForm());
    const CFormData& data = *node.GetForm();
    EXPECT_EQ("http://h.test/dir/send", data.GetAction());
    EXPECT_TRUE(data.IsPost());
    EXPECT_NE(std::string::npos, data.GetSource().find("<input name=\"q\""));
    // The input value "a b" is sent with its space as '+', giving "?q=a+b".
    EXPECT_EQ("?q=a+b", data.GetSubmitString());
    EXPECT_EQ(1, node.m_sourceLine);
    // The tag text starts at the form's own start tag, not at the <p> before it.
    EXPECT_EQ(0, node.GetTagText().find("<form method=\"post\""));
}

// An applet's archive is where its classes are: below its codebase, itself
// read against the page; without one, below the page.
TEST(LinkExtractorTest, AnAppletsArchiveIsResolvedAgainstItsCodebase)
{
    // Each applet yields its archive node before its codebase node, and an applet without a
    // codebase yields only the archive.
    CTaskSettings task;
    task.SetInt(TASK_RECURSION, 5);
    CExtractedPage page;
    page.m_baseUrl = "http://h.test/dir/page.html";
    CLinkNodePool pool;
    CLinkExtractor extractor(page, task, nullptr, pool);
    auto root = CXmlNode::Create();
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml)
                    .ParseString(*root,
                                 "<applet codebase=\"base/\" archive=\"test.txt\"></applet>"
                                 "<applet codebase=\"../classes\" archive=\"a.jar#x\"></applet>"
                                 "<applet archive=\"b.jar\"></applet>",
                                 nullptr));
    WalkLinks(*root, extractor, 0, ~0u, nullptr);

    std::vector<std::pair<int, std::string>> found;
    for (const auto& node : extractor.GetNodes())
        found.emplace_back(node->m_tagType, node->m_url.str());
    const std::vector<std::pair<int, std::string>> expected{
        {kLinkAppletArchive, "http://h.test/dir/base/test.txt"},
        {kLinkAppletCodebase, "http://h.test/dir/base/"},
        {kLinkAppletArchive, "http://h.test/classes/a.jar"},
        {kLinkAppletCodebase, "http://h.test/classes"},
        {kLinkAppletArchive, "http://h.test/dir/b.jar"},
    };
    // EXPECT_EQ first prints both whole lists on a mismatch. The ASSERT then keeps the index 2
    // lookup from running on a shorter list.
    EXPECT_EQ(found, expected);
    ASSERT_EQ(found.size(), expected.size());
    // The "#x" of "a.jar#x" is kept as the node's fragment and stays out of its URL.
    EXPECT_EQ(extractor.GetNodes()[2]->GetFragment(), "#x");
}

// A submit button's own target sends the form it is in there: a FORM link
// like the form's own, never requested.
TEST(LinkExtractorTest, ASubmitButtonsTargetIsAFormLinkOfItsForm)
{
    // The form and each formaction button produce one FORM node each, in document order. The
    // button outside any form still produces one, just without fields.
    CTaskSettings task;
    CExtractedPage page;
    page.m_baseUrl = "http://h.test/dir/page.html";
    page.m_siteLevel = 1;
    CLinkNodePool pool;
    CLinkExtractor extractor(page, task, nullptr, pool);
    auto root = CXmlNode::Create();
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml)
                    .ParseString(*root,
                                 "<form method=\"post\" action=\"send\"><input name=\"q\" value=\"a\">"
                                 "<button formaction=\"/save\">Save</button>"
                                 "<input type=\"submit\" formaction=\"http://other.test/x\"></form>"
                                 "<button formaction=\"alone\">Alone</button>",
                                 nullptr));
    WalkLinks(*root, extractor, 0, ~0u, nullptr);

    // Each row fixes one expected node. tag is matched at position 0 of the tag text, and inForm
    // says whether the form's field "q" is sent.
    const struct
    {
        const char* url;
        const char* name;
        int scope;
        const char* tag; // the start of the tag text
        bool inForm;
    } expected[] = {
        {"http://h.test/dir/send", "FORM Action=\"send\"", kScopeInternal, "<form", true},
        {"http://h.test/save", "FORM Action=\"/save\"", kScopeInternal, "<button", true},
        {"http://other.test/x", "FORM Action=\"http://other.test/x\"", kScopeExternal, "<input", true},
        {"http://h.test/dir/alone", "FORM Action=\"alone\"", kScopeInternal, "<button", false},
    };
    // The count is asserted first, so the loop never indexes past the end of GetNodes.
    ASSERT_EQ(std::size(expected), extractor.GetNodes().size());
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        // Labels any failure inside this pass with the expected name.
        SCOPED_TRACE(expected[i].name);
        const CLinkNode& node = *extractor.GetNodes()[i];
        EXPECT_EQ(expected[i].url, node.m_url);
        EXPECT_EQ(expected[i].name, node.GetName());
        EXPECT_EQ(kTypeForm, node.m_linkType);
        EXPECT_EQ(kStateDownloaded, node.m_state);
        EXPECT_EQ(expected[i].scope, node.m_scope);
        EXPECT_EQ(kLinkFormAction, node.m_tagType);
        EXPECT_EQ(0u, node.GetTagText().find(expected[i].tag));
        ASSERT_NE(nullptr, node.GetForm());
        // The form data's action matches the node's URL, so each button's submission goes to its
        // own target.
        EXPECT_EQ(expected[i].url, node.GetForm()->GetAction());
        // The fields sent are the form's.
        EXPECT_EQ(expected[i].inForm ? "?q=a" : "", node.GetForm()->GetSubmitString());
    }
}

// Feeds listing entries one at a time to a listing page at site level 1. Each kept entry becomes
// an internal node at site level 2, of a type that follows its kind or extension. The ".iso" file
// is collected as filtered because of the exclude pattern.
TEST(LinkExtractorTest, ListingEntriesBecomeLinksBelowTheListing)
{
    CTaskSettings task;
    task.SetInt(TASK_RECURSION, 2);
    // Only ftp is allowed, so the listing's own ftp links pass the protocol check.
    task.GetFilter().m_protocolMask = 1 << 3; // ftp
    task.GetFilter().SetExcludeText("*.iso", ';');
    task.GetFilter().SetExcludeEnabled(true);
    CExtractedPage page;
    page.m_baseUrl = "ftp://f.test/pub/";
    page.m_siteLevel = 1;
    page.m_linkType = kTypeFtpList;
    CLinkNodePool pool;
    CLinkExtractor extractor(page, task, nullptr, pool);

    // A null url marks an entry that must add no node. type and state are checked only for entries
    // that produce one.
    const struct
    {
        const char* name;
        int kind;
        const char* url; // null: no node
        int type;
        int state;
    } entries[] = {
        {"docs", kEntryFolder, "ftp://f.test/pub/docs", kTypeFtpList, kStateWaiting},
        {"latest -> releases/v2", kEntrySymbolicLink, "ftp://f.test/pub/releases/v2", kTypeFtpLink, kStateWaiting},
        {"notes.txt", kEntryFile, "ftp://f.test/pub/notes.txt", kTypeText, kStateWaiting},
        {"disk.iso", kEntryFile, "ftp://f.test/pub/disk.iso", kTypeFile, kStateFiltered},
        // A hostile server's names never point outside the listing.
        {"..", kEntryFolder, nullptr, 0, 0},
        {"http://evil.test/x", kEntryFile, nullptr, 0, 0},
        {"away -> http://evil.test/", kEntrySymbolicLink, "ftp://f.test/pub/away", kTypeFtpLink, kStateWaiting},
    };
    // Counts the nodes expected so far. Dropped entries leave it, and the node count, unchanged.
    size_t expectedNodes = 0;
    for (const auto& e : entries)
    {
        CFtpListingEntry entry;
        entry.m_name = e.name;
        entry.m_kind = e.kind;
        // The size is expected to be copied unchanged to the node's m_size.
        entry.m_size = 42;
        extractor.OnListingEntry(entry);
        // Placed after the call, yet it still labels every assertion that follows in this pass.
        SCOPED_TRACE(e.name);
        if (!e.url)
        {
            EXPECT_EQ(expectedNodes, extractor.GetNodes().size());
            continue;
        }
        // Incremented before the comparison, because a kept entry must add exactly one node.
        ASSERT_EQ(++expectedNodes, extractor.GetNodes().size());
        const CLinkNode& node = *extractor.GetNodes().back();
        EXPECT_EQ(e.url, node.m_url);
        EXPECT_EQ(e.name, node.GetName());
        EXPECT_EQ(e.type, node.m_linkType);
        EXPECT_EQ(e.state, node.m_state);
        EXPECT_EQ(kScopeInternal, node.m_scope);
        EXPECT_EQ(2, node.m_siteLevel);
        EXPECT_EQ(42, node.m_size);
    }
}

// At recursion 1, a file of an external listing is expected to wait as max recursion rather than
// be filtered, even though the protocol mask of 0 allows nothing. The page's external flag makes
// its scope extra external.
TEST(LinkExtractorTest, ListingEntriesAtTheDepthLimitWaitAsMaxRecursionEvenWhenFiltered)
{
    CTaskSettings task;
    task.SetInt(TASK_RECURSION, 1);
    task.GetFilter().m_protocolMask = 0;
    CExtractedPage page;
    page.m_baseUrl = "ftp://f.test/pub/";
    page.m_external = true;
    CLinkNodePool pool;
    CLinkExtractor extractor(page, task, nullptr, pool);
    CFtpListingEntry entry;
    entry.m_name = "a.txt";
    entry.m_kind = kEntryFile;
    extractor.OnListingEntry(entry);
    ASSERT_EQ(1u, extractor.GetNodes().size());
    EXPECT_EQ(kStateMaxRecursion, extractor.GetNodes()[0]->m_state);
    EXPECT_EQ(kScopeExtraExternal, extractor.GetNodes()[0]->m_scope);
}

// A stop source whose answer the test switches through the public field between calls.
class CStopFlag : public IStopSource
{
public:
    bool IsStopRequested() const override { return m_stop; }
    bool m_stop = false;
};

// One link is added while no stop is requested. Once the flag is set, neither OnLink nor
// OnListingEntry adds anything, and Poll reports nonzero.
TEST(LinkExtractorTest, AStopEndsTheWalkAndAddsNothingMore)
{
    CStopFlag stop;
    CTaskSettings task;
    CExtractedPage page;
    page.m_baseUrl = "http://h.test/";
    CLinkNodePool pool;
    CLinkExtractor extractor(page, task, &stop, pool);
    auto root = CXmlNode::Create();
    CXmlNode& a = FirstElement(*root, "<a href=\"x\">");
    // Added before the stop, so exactly one node must remain at the end.
    extractor.OnLink(kLinkAHref, "x", a, 0);
    stop.m_stop = true;
    extractor.OnLink(kLinkAHref, "y", a, 0);
    CFtpListingEntry entry;
    entry.m_name = "z";
    extractor.OnListingEntry(entry);
    EXPECT_EQ(1u, extractor.GetNodes().size());
    EXPECT_NE(0, extractor.Poll());
}

} // namespace
