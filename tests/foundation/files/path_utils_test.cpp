#include "foundation/files/PathUtils.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"

namespace
{
std::string OrNull(const char* p)
{
    return p ? std::string(p) : std::string("<null>");
}
} // namespace

TEST(PathUtils, RecognisesLocalPaths)
{
    const struct
    {
        const char* text;
        bool local;
    } cases[] = {
        {"/home/a", true}, {"//srv/x", true}, {"~/notes", true},   {"file:x", true},  {"file:///a", true},
        {"FILE:x", false}, {"File:x", false}, {"http://h/", false}, {"", false},       {"~x", false},
        {"a/b", false},    {"C:x", false},    {"\\\\srv\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLocalPath(c.text), c.local) << c.text;
}

TEST(PathUtils, SplitsAndCombinesPaths)
{
    const struct
    {
        const char* path;
        const char* extension;
        const char* name;
        const char* folder;
    } splits[] = {
        {"a/b.c/d", "<null>", "d", "a/b.c/"},
        {"dir\\name.tar.gz", ".gz", "name.tar.gz", "dir\\"},
        {"/a/b.txt", ".txt", "b.txt", "/a/"},
        {"b.txt", ".txt", "<null>", "b.txt"},
        {"a\\b/c", "<null>", "c", "a\\b/"},
        {"a/", "<null>", "", "a/"},
        {"", "<null>", "<null>", ""},
    };
    for (const auto& c : splits)
    {
        EXPECT_EQ(OrNull(FindFileExtension(c.path)), c.extension) << c.path;
        EXPECT_EQ(OrNull(FindFileName(c.path)), c.name) << c.path;
        EXPECT_EQ(GetDirectoryPart(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(FindFileExtension(nullptr), nullptr);
    EXPECT_EQ(FindFileName(nullptr), nullptr);

    const struct
    {
        const char* folder;
        const char* name;
        const char* joined;
    } joins[] = {
        {"/a/", "b/c/", "/a/b/c"},
        {"/a\\b\\", "\\c\\d", "/a/b/c/d"},
        {"/a", "/x/y/", "/x/y/"},       // a local name stands for itself
        {"/a", "file:z", "file:z"},
        {"/a", "~/z", "~/z"},
        {"/", "a", "/a"},
        {"", "a", "a"},                 // never a path at the root
        {"/a", "", "/a/"},
        {"rel", "x.txt", "rel/x.txt"},
    };
    for (const auto& c : joins)
        EXPECT_EQ(CombinePath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(PathUtils, FindsTheProgramAndItsFolder)
{
    char real[PATH_MAX];
    ASSERT_NE(::realpath("/proc/self/exe", real), nullptr);
    EXPECT_EQ(GetModulePath(), real);
    const std::string folder = GetModuleDirectory();
    EXPECT_EQ(folder + "/" + FindFileName(real), real);
    EXPECT_EQ(GetModuleFilePath("Default.html"), folder + "/Default.html");

    // An address inside a shared object names that object.
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::dladdr), &info), 0);
    const std::string library = GetModulePath(reinterpret_cast<void*>(&::dladdr));
    EXPECT_EQ(library, info.dli_fname);
    EXPECT_NE(library, real);
    EXPECT_EQ(GetModulePath(reinterpret_cast<void*>(&OrNull)), real);
}

// Names made from URLs fit any file system: long ones keep a readable start
// and their extension, never end inside an escape or a UTF-8 character, and
// two long names that differ only at their end stay two names.
TEST(PathUtils, ShortensLongMadeNames)
{
    EXPECT_EQ(ShortenMadeName("short.html"), "short.html");
    const std::string fits(kMaxMadeNameLength, 'a');
    EXPECT_EQ(ShortenMadeName(fits), fits);

    const std::string stem(300, 'x');
    const std::string first = ShortenMadeName(stem + "1.html");
    const std::string second = ShortenMadeName(stem + "2.html");
    EXPECT_LE(first.size(), kMaxMadeNameLength);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.starts_with("xxxxxxxxxx"));
    EXPECT_TRUE(first.ends_with(".html"));
    EXPECT_EQ(first, ShortenMadeName(stem + "1.html")); // the same name every time

    for (size_t shift = 0; shift < 3; ++shift)
    {
        std::string escaped(shift, 'e');
        while (escaped.size() < 400)
            escaped += "%2F\xC3\xA9";
        const std::string shortened = ShortenMadeName(escaped);
        const std::string start = shortened.substr(0, shortened.find('~'));
        SCOPED_TRACE(shift);
        EXPECT_LE(shortened.size(), kMaxMadeNameLength);
        EXPECT_TRUE(escaped.starts_with(start));
        EXPECT_TRUE(start.ends_with("\xC3\xA9") || start.ends_with('F') || start.size() == shift);
    }
    EXPECT_EQ(ShortenMadeNames("a/" + stem + "/b"), "a/" + ShortenMadeName(stem) + "/b");
}
