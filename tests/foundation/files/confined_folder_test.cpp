#include "foundation/files/ConfinedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

namespace
{

bool Exists(const std::string& path)
{
    struct stat status{};
    return ::lstat(path.c_str(), &status) == 0;
}

bool IsLink(const std::string& path)
{
    struct stat status{};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Writes text to path through OpenFileBelow, creating the file.
bool WriteBelow(const std::string& root, const std::string& path, const std::string& text)
{
    const int fd = OpenFileBelow(root, path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A download folder (itself a link: the user's choice, followed) holding
// "site/", with a folder outside it that holds "victim.txt".
struct SLayout
{
    CTempFolder outside;
    CTempFolder base;
    std::string real = base / "real";
    std::string root = base / "dl";
    std::string victim = outside / "victim.txt";

    SLayout()
    {
        ::mkdir(real.c_str(), 0755);
        (void)::symlink(real.c_str(), root.c_str());
        ::mkdir((real + "/site").c_str(), 0755);
        WriteWhole(victim, "kept outside");
    }
};

// Each case below runs through both ways of reaching a path: resolved in
// one call where the system can (false), and folder by folder, as where it
// cannot (true). Both must refuse and allow the same.
class ConfinedFolderWalks : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { SetConfinedStepWalkOnly(GetParam()); }
    void TearDown() override { SetConfinedStepWalkOnly(false); }
};

INSTANTIATE_TEST_SUITE_P(BothWalks, ConfinedFolderWalks, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "StepByStep" : "InOneCall";
                         });

} // namespace

// Where a symbolic link stands decides whether a path leads through one:
// any folder below the root and the last name do, the root itself does
// not (the user chose it).
TEST_P(ConfinedFolderWalks, FindsALinkedFolderBelowTheRoot)
{
    SLayout dl;
    ASSERT_EQ(::symlink(dl.outside.Path().c_str(), (dl.real + "/site/img").c_str()), 0);
    ASSERT_EQ(::symlink((dl.outside / "missing").c_str(), (dl.real + "/site/gone").c_str()), 0);
    const struct
    {
        std::string path;
        bool crosses;
    } cases[] = {
        {dl.root + "/site/page.html", false},
        {dl.root + "/site/new/deeper/page.html", false},
        {dl.root + "/site/img/a.png", true},
        {dl.root + "/site/img/sub/a.png", true},
        {dl.root + "/site/gone/a.png", true},
        {dl.root + "/site/img", true},
        {dl.root + "/site", false},
        {dl.root + "/site/file.txt/a.png", false}, // a file where a folder should be
        {"/elsewhere/site/img/a.png", false},
    };
    WriteWhole(dl.real + "/site/file.txt", "a file");
    for (const auto& c : cases)
    {
        EXPECT_EQ(PathLeadsThroughLink(dl.root, c.path), c.crosses) << c.path;
        EXPECT_EQ(PathLeadsThroughLink(dl.root + "/", c.path), c.crosses) << c.path;
    }
}

// Every write below the root refuses a link where a folder or the file of
// its path should be, and leaves what the link points to as it was.
TEST_P(ConfinedFolderWalks, WritesNeverGoThroughALink)
{
    const struct
    {
        const char* name;
        const char* link;   // made below the root ("": none)
        const char* target; // what it points to, in the outside folder
        const char* path;   // the path written, below the root ("": the victim's own)
        int error;
    } cases[] = {
        {"a middle folder", "site", "", "site/img/victim.txt", ELOOP},
        {"the last folder", "site/img", "img", "site/img/victim.txt", ELOOP},
        {"the file", "site/page.html", "victim.txt", "site/page.html", ELOOP},
        {"a dot-dot name", "", "", "site/../../outside/victim.txt", EINVAL},
        {"outside the root", "", "", "", EINVAL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLayout dl;
        ::mkdir((dl.outside / "img").c_str(), 0755);
        WriteWhole(dl.outside / "img/victim.txt", "kept outside");
        const std::string link = dl.real + "/" + c.link;
        if (*c.link)
        {
            ::rmdir(link.c_str());
            ASSERT_EQ(::symlink((dl.outside / c.target).c_str(), link.c_str()), 0);
        }
        const std::string path = *c.path ? dl.root + "/" + c.path : dl.victim;
        errno = 0;
        EXPECT_FALSE(WriteBelow(dl.root, path, "written"));
        EXPECT_EQ(errno, c.error);
        EXPECT_FALSE(SetModifiedTimeBelow(dl.root, path, 1000000000));
        EXPECT_FALSE(MakeFoldersBelow(dl.root, path + "/deeper"));
        EXPECT_FALSE(RenameBelow(dl.root, dl.root + "/site/moved.txt", path));
        // A link at the file's own name is renamed or removed itself.
        const bool atTheName = *c.link && link == dl.real + "/" + c.path;
        EXPECT_EQ(RenameBelow(dl.root, path, dl.root + "/moved.txt"), atTheName);
        EXPECT_EQ(RemoveFileBelow(dl.root, atTheName ? dl.root + "/moved.txt" : path), atTheName);
        EXPECT_EQ(ReadWhole(dl.victim), "kept outside");
        EXPECT_EQ(ReadWhole(dl.outside / "img/victim.txt"), "kept outside");
        EXPECT_FALSE(Exists(dl.outside / "moved.txt"));
        EXPECT_FALSE(Exists(dl.outside / "img/deeper"));
        EXPECT_EQ(IsLink(link), *c.link && !atTheName);
    }
}

// Without links the same calls make, fill, rename and remove what they
// name, the root's own link followed.
TEST_P(ConfinedFolderWalks, WritesBelowTheRootWhereNoLinkIs)
{
    SLayout dl;
    ASSERT_TRUE(MakeFoldersBelow(dl.root, dl.root + "/site/a/b"));
    ASSERT_TRUE(MakeFoldersBelow(dl.root, dl.root + "/site/a/b")); // already there
    ASSERT_TRUE(WriteBelow(dl.root, dl.root + "/site/a/b/page.html", "page"));
    EXPECT_EQ(ReadWhole(dl.real + "/site/a/b/page.html"), "page");
    ASSERT_TRUE(SetModifiedTimeBelow(dl.root, dl.root + "/site/a/b/page.html", 1000000000));
    struct stat status{};
    ASSERT_EQ(::stat((dl.real + "/site/a/b/page.html").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1000000000);
    ASSERT_TRUE(RenameBelow(dl.root, dl.root + "/site/a/b/page.html", dl.root + "/site/page.html"));
    EXPECT_EQ(ReadWhole(dl.real + "/site/page.html"), "page");
    EXPECT_FALSE(RemoveFolderBelow(dl.root, dl.root + "/site/a")); // not empty
    EXPECT_TRUE(RemoveFolderBelow(dl.root, dl.root + "/site/a/b"));
    EXPECT_FALSE(RemoveFileBelow(dl.root, dl.root + "/site/a")); // a folder
    EXPECT_TRUE(RemoveFileBelow(dl.root, dl.root + "/site/page.html"));
    EXPECT_FALSE(Exists(dl.real + "/site/page.html"));
    // A link at the last name is removed itself.
    ASSERT_EQ(::symlink(dl.victim.c_str(), (dl.real + "/site/link").c_str()), 0);
    EXPECT_TRUE(RemoveFileBelow(dl.root, dl.root + "/site/link"));
    EXPECT_FALSE(Exists(dl.real + "/site/link"));
    EXPECT_EQ(ReadWhole(dl.victim), "kept outside");
}

// Doubled and trailing '/' stand for no name: such a path reaches the same
// file by either walk, and separators alone name nothing below the root.
TEST_P(ConfinedFolderWalks, EmptyNamesBetweenSeparatorsAreSkipped)
{
    SLayout dl;
    ASSERT_EQ(::mkdir((dl.real + "/site/a").c_str(), 0755), 0);
    const std::string path = dl.root + "//site//a///page.txt/";
    ASSERT_TRUE(WriteBelow(dl.root, path, "written"));
    EXPECT_EQ(ReadWhole(dl.real + "/site/a/page.txt"), "written");
    CConfinedFolder folder;
    ASSERT_TRUE(folder.Open(dl.root + "/", path, false));
    EXPECT_EQ(folder.Name(), "page.txt");
    EXPECT_TRUE(IsPathBelow(dl.root, path));
    errno = 0;
    EXPECT_FALSE(folder.Open(dl.root, dl.root + "///", false));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(IsPathBelow(dl.root, dl.root + "///"));
}

// A folder of the path that is missing, or a file, gives the system's own
// cause (no folder is made unless asked), as the callers tell them apart.
TEST_P(ConfinedFolderWalks, AMissingFolderOrAFileOnTheWayGivesItsCause)
{
    SLayout dl;
    WriteWhole(dl.real + "/site/file.txt", "a file");
    const struct
    {
        const char* path;
        int error;
    } cases[] = {
        {"site/missing/deeper/page.html", ENOENT},
        {"site/file.txt/page.html", ENOTDIR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::string path = dl.root + "/" + c.path;
        errno = 0;
        EXPECT_FALSE(WriteBelow(dl.root, path, "written"));
        EXPECT_EQ(errno, c.error);
        CConfinedFolder folder;
        errno = 0;
        EXPECT_FALSE(folder.Open(dl.root, path, false));
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_FALSE(Exists(dl.real + "/site/missing"));
    CConfinedFolder made;
    ASSERT_TRUE(made.Open(dl.root, dl.root + "/site/missing/deeper/page.html", true));
    EXPECT_EQ(made.Name(), "page.html");
    EXPECT_TRUE(Exists(dl.real + "/site/missing/deeper"));
}

// A thread's walks from a held root start from the root as it stood when
// the hold began, whichever walk it is, and the hold closes what it opened;
// without a hold every walk takes the root as it stands.
TEST_P(ConfinedFolderWalks, AHeldRootIsTheRootAsItStoodWhenHeld)
{
    SLayout dl;
    const std::string other = dl.base / "other";
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((other + "/site").c_str(), 0755), 0);
    const auto repoint = [&](const std::string& target) {
        ASSERT_EQ(::unlink(dl.root.c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), dl.root.c_str()), 0);
    };
    const auto openDescriptors = [] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    const size_t before = openDescriptors();
    {
        const CConfinedRootHold hold(dl.root + "/");
        repoint(other);
        EXPECT_TRUE(WriteBelow(dl.root, dl.root + "/site/page.html", "held"));
        EXPECT_TRUE(WriteBelow(dl.root, dl.root + "/top.html", "held"));
        EXPECT_TRUE(MakeFoldersBelow(dl.root, dl.root + "/site/deeper"));
        EXPECT_FALSE(PathLeadsThroughLink(dl.root, dl.root + "/site/page.html"));
        CConfinedFolder top;
        ASSERT_TRUE(top.Open(dl.root, dl.root + "/top.html", false));
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(ReadWhole(dl.real + "/site/page.html"), "held");
    EXPECT_EQ(ReadWhole(dl.real + "/top.html"), "held");
    EXPECT_FALSE(Exists(other + "/site/page.html"));
    EXPECT_TRUE(WriteBelow(dl.root, dl.root + "/site/page.html", "as it stands"));
    EXPECT_EQ(ReadWhole(other + "/site/page.html"), "as it stands");
    EXPECT_EQ(ReadWhole(dl.real + "/site/page.html"), "held");
}

namespace
{
// The walk hook's swap: when the walk has reached g_swapWhen, the folder
// g_swapName is renamed aside and a link to g_swapTarget takes its name.
std::string g_swapWhen;
std::string g_swapName;
std::string g_swapTarget;

void SwapInLink(const std::string& reached, const std::string&)
{
    if (g_swapWhen.empty() || reached != g_swapWhen)
        return;
    (void)::rename(g_swapName.c_str(), (g_swapName + ".aside").c_str());
    (void)::symlink(g_swapTarget.c_str(), g_swapName.c_str());
    g_swapWhen.clear();
}
} // namespace

// A folder swapped for a link between the steps of a walk, after anything
// looked at it, is not followed either: a folder not yet opened refuses
// the write, one already opened keeps it (in the folder it was).
TEST(ConfinedFolder, ALinkSwappedInDuringTheWalkIsNotFollowed)
{
    const struct
    {
        const char* name;
        const char* swapped; // the folder swapped, below the root
        const char* target;  // the link's target, in the outside folder
        const char* landed;  // where the file is written ("": refused)
    } cases[] = {
        {"before it is opened", "site/img", "img", ""},
        {"after it was opened", "site", "", "site.aside/img/victim.txt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SLayout dl;
        ::mkdir((dl.real + "/site/img").c_str(), 0755);
        ::mkdir((dl.outside / "img").c_str(), 0755);
        WriteWhole(dl.outside / "img/victim.txt", "kept outside");
        const std::string path = dl.root + "/site/img/victim.txt";
        ASSERT_FALSE(PathLeadsThroughLink(dl.root, path));
        // Right before the walk opens "img", "site" having been opened.
        g_swapWhen = dl.root + "/site";
        g_swapName = dl.real + "/" + c.swapped;
        g_swapTarget = dl.outside / c.target;
        SetConfinedWalkHook(SwapInLink);
        errno = 0;
        const bool written = WriteBelow(dl.root, path, "written");
        const int error = errno;
        SetConfinedWalkHook(nullptr);
        EXPECT_TRUE(g_swapWhen.empty()) << "the walk never reached the swap";
        EXPECT_TRUE(IsLink(g_swapName));
        EXPECT_EQ(ReadWhole(dl.outside / "img/victim.txt"), "kept outside");
        if (*c.landed)
        {
            EXPECT_TRUE(written);
            EXPECT_EQ(ReadWhole(dl.real + "/" + c.landed), "written");
        }
        else
        {
            EXPECT_FALSE(written);
            EXPECT_EQ(error, ELOOP);
        }
    }
}
