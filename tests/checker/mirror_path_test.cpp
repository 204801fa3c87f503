#include "checker/MirrorPath.h"

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Whatever the URL holds, the name stays below the download folder.
TEST(MirrorPathBelow, NamesNeverLeaveTheFolder)
{
    const struct
    {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"dir/page.html", "/dl/dir/page.html"},
        {"../../etc/passwd", "/dl/etc/passwd"},
        {"a/./b/../c", "/dl/a/b/c"},
        {"..\\..\\x", "/dl/x"},
        {"/abs/path", "/dl/abs/path"},
        {"~/home", "/dl/_/home"},
        {"q?x=1&y=<2>", "/dl/q_x=1&y=_2_"},
        {"a:b|c*\"d\"", "/dl/a_b_c__d_"},
        {"", "/dl/index.html"},
        {"../..", "/dl/index.html"},
        {"tab\there", "/dl/tab_here"},
        // Decoded escapes are held to the same rules.
        {"%2E%2E/%2e%2e/x", "/dl/x"},
        {"a%2Fb%5Cc", "/dl/a%2Fb%5Cc"},
        {"%00%0A%3F%3A", "/dl/%00%0A%3F%3A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MirrorPathBelow("/dl", c.relative), c.expected) << c.relative;
}

// The copy's names are those its links mean: escapes decoded where a file
// name can hold the character, and a folder URL is the folder's page.
TEST(MirrorPathBelow, NamesAreTheDecodedUrlPath)
{
    const struct
    {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"my%20file.html", "/dl/my file.html"},
        {"100%25.html", "/dl/100%.html"},
        {"%E6%97%A5%E6%9C%AC.html", "/dl/\xE6\x97\xA5\xE6\x9C\xAC.html"},
        {"caf%C3%A9.html", "/dl/caf\xC3\xA9.html"},
        {"caf%c3%a9.html", "/dl/caf\xC3\xA9.html"},
        // Not UTF-8 once decoded: kept as written.
        {"latin%E9.html", "/dl/latin%E9.html"},
        {"bad%zz%4.html", "/dl/bad%zz%4.html"},
        {"docs/", "/dl/docs/index.html"},
        {"a/b%20c/", "/dl/a/b c/index.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MirrorPathBelow("/dl", c.relative), c.expected) << c.relative;
}

// Whole segments are compared with the start page's folder, never single
// characters ("img/" shares an 'i' with "index.html").
TEST(MirrorRelativePath, ComparesWholeSegments)
{
    const struct
    {
        const char* base;
        const char* url;
        const char* expected;
    } cases[] = {
        {"host/docs/index.html", "host/docs/img/pic.png", "img/pic.png"},
        {"host/docs/index.html", "host/docs/install/index.html", "install/index.html"},
        {"host/docs/index.html", "host/docs/index.html", "index.html"},
        {"host/docs/index.html", "host/docs/", ""},
        {"host/docs/", "host/docs/docs.html", "docs.html"},
        {"host/docs/index.html?a=b/c", "host/docs/x.html", "x.html"},
        {"host/docs/index.html", "host/other/x.html", "other/x.html"},
        {"host/docs/index.html", "host/documents/x.html", "documents/x.html"},
        {"host:8080", "host:8080/a/b.html", "a/b.html"},
        {"host/", "host/a.html", "a.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MirrorRelativePath(c.base, c.url), c.expected) << c.base << " " << c.url;
}
} // namespace
