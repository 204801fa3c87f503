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
        {"", "/dl/[default].html"},
        {"../..", "/dl/[default].html"},
        {"tab\there", "/dl/tab_here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MirrorPathBelow("/dl", c.relative), c.expected) << c.relative;
}
// A folder below the download folder that is a symbolic link is never
// descended into; the download folder itself may be one, and a link where
// the file goes is left to the open (which refuses it).
TEST(MirrorPathCrossesLink, FindsALinkedFolderBelowTheDownloadFolder)
{
    CTempFolder outside;
    CTempFolder base;
    const std::string real = base / "real";
    ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
    const std::string dl = base / "dl";
    ASSERT_EQ(::symlink(real.c_str(), dl.c_str()), 0);
    ASSERT_EQ(::mkdir((real + "/site").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(outside.Path().c_str(), (real + "/site/img").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "missing").c_str(), (real + "/site/gone").c_str()), 0);
    const struct
    {
        std::string path;
        bool crosses;
    } cases[] = {
        {dl + "/site/page.html", false},
        {dl + "/site/new/deeper/page.html", false},
        {dl + "/site/img/a.png", true},
        {dl + "/site/img/sub/a.png", true},
        {dl + "/site/gone/a.png", true},
        {dl + "/site/img", false},
        {"/elsewhere/site/img/a.png", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MirrorPathCrossesLink(dl, c.path), c.crosses) << c.path;
        EXPECT_EQ(MirrorPathCrossesLink(dl + "/", c.path), c.crosses) << c.path;
    }
}
} // namespace
