#include "platform/core/AtomicFile.h"

#include "platform/core/DirectoryScan.h"
#include "platform/core/Text.h"

#include "tests/support/TempFolder.h"
#include "tests/support/FileContents.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

namespace
{
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> out;
    CDirectoryScan scan;
    DirectoryEntry entry;
    if (scan.Open(folder))
        while (scan.Next(entry))
            out.push_back(entry.m_name);
    return out;
}
} // namespace

TEST(AtomicFile, ReplacesTheFileWithTheGivenMode)
{
    CTempFolder dir;
    const std::string path = dir / "Passwords.bf";
    WriteWhole(path, "old content that is longer");
    const std::string content("new\0\r\n", 6);
    ASSERT_TRUE(WriteFileAtomic(path, content, 0600));
    EXPECT_EQ(ReadWhole(path), content);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Passwords.bf"});

    ASSERT_TRUE(WriteFileAtomic(dir / "fresh.txt", "", 0644));
    EXPECT_EQ(ReadWhole(dir / "fresh.txt"), "");
}

TEST(AtomicFile, AReplacedFileKeepsItsModeAndANewOneGetsTheGivenMode)
{
    struct Case
    {
        mode_t old;
        mode_t given;
        mode_t expected;
    };
    // A user's private or group-shared file keeps its bits whatever mode the
    // writer would give a new file; a secret never gains group or other access.
    const Case cases[] = {
        {0600, 0644, 0600}, {0640, 0644, 0640}, {0444, 0644, 0444}, {0664, 0644, 0664},
        {0755, 0644, 0755}, {0644, 0600, 0600}, {0640, 0600, 0600}, {0400, 0600, 0400},
        // Set-user-ID and set-group-ID bits never reach the new file.
        {06755, 0644, 0755}, {04700, 0600, 0700}, {02640, 0644, 0640},
    };
    CTempFolder dir;
    const std::string path = dir / "report.html";
    for (const Case& c : cases)
    {
        WriteWhole(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), c.old), 0);
        ASSERT_TRUE(WriteFileAtomic(path, "new", c.given));
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << c.old << " " << c.given;
        EXPECT_EQ(ReadWhole(path), "new");
    }

    // A file that did not exist gets the given mode, less the umask.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileAtomic(dir / "Passwords.bf", "secret", 0600));
    ASSERT_TRUE(WriteFileAtomic(dir / "new.html", "page", 0644));
    ::umask(mask);
    struct stat st{};
    ASSERT_EQ(::stat((dir / "Passwords.bf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((dir / "new.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(AtomicFile, AReplacedFileKeepsItsGroup)
{
    // A group the saving user may give a file: any for root, else one of the
    // user's other groups.
    gid_t group = 0;
    if (::geteuid() == 0)
        group = 4321;
    else
    {
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count && group == 0; ++i)
            if (groups[i] != ::getegid())
                group = groups[i];
    }
    if (group == 0)
        GTEST_SKIP() << "the user belongs to no second group to give the file";
    CTempFolder dir;
    const std::string path = dir / "shared.vbb";
    WriteWhole(path, "old");
    // Root saving a user's file leaves it the user's.
    const uid_t owner = ::geteuid() == 0 ? 4321 : ::geteuid();
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomic(path, "new", 0644));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadWhole(path), "new");
}

// A user who may not give the new file the old one's group saves it with
// the user's own group: the group's bits go, or the members of that group
// could read what only the old group could. Root may give any group, so
// the save runs in a child that gave up root for an unprivileged user.
TEST(AtomicFile, AFileThatCannotKeepItsGroupLosesTheGroupsBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to stand in for a user outside the file's group";
    constexpr uid_t kUser = 65534;
    constexpr gid_t kUsersGroup = 65534;
    constexpr gid_t kOtherGroup = 4321;
    CTempFolder dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string path = dir / "shared.vbb";
    WriteWhole(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 0, kOtherGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const bool unprivileged = ::setgroups(0, nullptr) == 0 && ::setgid(kUsersGroup) == 0 && ::setuid(kUser) == 0;
        ::_exit(!unprivileged ? 2 : WriteFileAtomic(path, "new", 0644) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: could not become the user; 1: the save failed";
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(ReadWhole(path), "new");
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, kUsersGroup);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(AtomicFile, FailuresLeaveTheOldStateAndNoTemporary)
{
    CTempFolder dir;
    // A folder where the file should go: the rename must fail.
    ASSERT_EQ(::mkdir((dir / "target").c_str(), 0700), 0);
    WriteWhole(dir / "target/inside", "keep");
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(dir / "target", "data", 0600));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(ReadWhole(dir / "target/inside"), "keep");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"target"});

    EXPECT_FALSE(WriteFileAtomic(dir / "missing/file", "data", 0600));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(WriteFileAtomic(dir / "slash/", "data", 0600));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"target"});
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile)
{
    CTempFolder dir;
    const std::string path = dir / "Cookies.txt";
    WriteWhole(path, "old cookies");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old;
    capped.rlim_cur = 64; // as if the disk filled up after 64 bytes
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
    const bool written = WriteFileAtomic(path, std::string(4096, 'n'), 0600);
    const int error = errno;
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadWhole(path), "old cookies");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Cookies.txt"});
}

TEST(AtomicFile, AbandonedOrFailedStreamsLeaveNothing)
{
    CTempFolder dir;
    const std::string path = dir / "History.xml";
    WriteWhole(path, "old");
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path, 0644));
        ASSERT_TRUE(file.Write("half"));
        EXPECT_EQ(Listing(dir.Path()).size(), 2u);
    } // destroyed without Commit
    EXPECT_EQ(ReadWhole(path), "old");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"History.xml"});

    CAtomicFile file;
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Commit());
    ASSERT_TRUE(file.Open(path, 0644));
    ASSERT_TRUE(file.Write("new "));
    ASSERT_TRUE(file.Write("content"));
    ASSERT_TRUE(file.Commit());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadWhole(path), "new content");
}

TEST(AtomicFile, ALinkStaysALink)
{
    CTempFolder dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
    WriteWhole(dir / "real/registry.txt", "old");
    ASSERT_EQ(::symlink("real/registry.txt", (dir / "registry.txt").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(dir / "registry.txt", "new", 0600));
    struct stat st{};
    ASSERT_EQ(::lstat((dir / "registry.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadWhole(dir / "real/registry.txt"), "new");
    EXPECT_EQ(Listing(dir / "real"), std::vector<std::string>{"registry.txt"});
}

namespace
{
// A child process that starts saving path and stops mid-write, holding its
// temporary file, until it is killed.
pid_t StartWriterThatHangs(const std::string& path)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(ready[0]);
        CAtomicFile file;
        const bool opened = file.Open(path, 0600) && file.Write("half of a cookie file");
        const char state = opened ? '1' : '0';
        (void)!::write(ready[1], &state, 1);
        for (int i = 0; i < 600; ++i) // ends by itself after a minute at most
            ::sleep(1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char state = '0';
    const bool started = pid > 0 && ::read(ready[0], &state, 1) == 1 && state == '1';
    ::close(ready[0]);
    return started ? pid : -1;
}

void KillAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}
} // namespace

TEST(AtomicFile, ASaveRemovesTemporariesOfWritersThatDied)
{
    CTempFolder dir;
    const std::string path = dir / "Cookies.txt";
    WriteWhole(path, "old");
    WriteWhole(dir / "other.txt", "kept");
    const pid_t alive = StartWriterThatHangs(path);
    ASSERT_GT(alive, 0);
    const pid_t dead = StartWriterThatHangs(path);
    ASSERT_GT(dead, 0);
    KillAndReap(dead); // killed mid-write: its temporary stays behind
    EXPECT_EQ(Listing(dir.Path()).size(), 4u);

    ASSERT_TRUE(WriteFileAtomic(path, "new", 0600));
    const std::vector<std::string> after = Listing(dir.Path());
    KillAndReap(alive);
    EXPECT_EQ(ReadWhole(path), "new");
    EXPECT_EQ(ReadWhole(dir / "other.txt"), "kept");
    // The dead writer's temporary is gone; the live one's is left to it.
    ASSERT_EQ(after.size(), 3u);
    const std::string liveTemp = Format(".Cookies.txt.%d.", static_cast<int>(alive));
    EXPECT_EQ(after[0].rfind(liveTemp, 0), 0u) << after[0];
}
