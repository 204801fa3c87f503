/*
 * Tests a buffered file stream that batches reads and writes through a fixed-size buffer, checking
 * content, positions, lengths, modes, line reading, error codes and file times through whole
 * open–use–close cycles. Each test opens a CBufferedFile on files in a CTempFolder, drives Read,
 * Write, Seek, Tell, GetLength and Close in a set order, then checks the file on disk with stat or
 * ReadWhole. The cases cover writes at the end or at an offset, refusal of symbolic links, failed
 * batches under a CFileSizeLimit, and the write-out observer's single call before the first bytes
 * land.
 */
#include "foundation/files/BufferedFile.h"

#include "tests/support/TempFolder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/FileContents.h"
#include "tests/support/SameBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Gives -1 when stat fails, so a missing file is told apart from an empty one.
int64_t SizeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Bytes that differ from their neighbours, so a block out of place shows.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    return s;
}
} // namespace

TEST(BufferedFile, RoundTripLargerThanTheBuffer)
{
    // Fixes the zone so the stamp set from local time below maps to one known seconds count,
    // whatever zone the host runs in.
    ScopedTimeZone zone("Europe/Berlin");
    CTempFolder dir;
    const std::string path = dir / "big.bin";
    const std::string content = Pattern(200000);

    CBufferedFile out;
    EXPECT_EQ(out.GetMode(), CBufferedFile::modeClosed);
    ASSERT_TRUE(out.Open(path, CBufferedFile::modeWrite));
    EXPECT_EQ(out.GetBufferSize(), 0x10000);
    // Piece sizes fall below, at and above the 0x10000 buffer. One round sums to 139649, so in the
    // second round the third piece is clipped from 70000 to 200000 - 139663 = 60337.
    const size_t pieces[] = {1, 13, 70000, 4096, 65536, 3};
    size_t at = 0;
    for (size_t i = 0; at < content.size(); ++i)
    {
        const size_t n = std::min(pieces[i % std::size(pieces)], content.size() - at);
        ASSERT_EQ(out.Write(content.data() + at, static_cast<int32_t>(n)), static_cast<int32_t>(n));
        at += n;
    }
    EXPECT_EQ(out.Tell(), 200000);
    // The time is only pending here and is checked on disk after Close, so it must survive the
    // final write-out.
    out.GetFile().SetPendingFileTime(COleDateTime(2004, 5, 6, 7, 8, 9));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(out.GetMode(), CBufferedFile::modeClosed);

    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 200000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1083820089) << "the local time was applied on close";
    EXPECT_TRUE(SameBytes(ReadWhole(path), content));

    CBufferedFile in;
    ASSERT_TRUE(in.Open(path, CBufferedFile::modeRead));
    std::string back;
    std::vector<char> chunk(80000);
    // Asks for sizes both larger than and equal to the buffer, so reads that bypass or exactly
    // drain it are covered.
    const int32_t reads[] = {1, 7, 65536, 80000, 100, 65535};
    for (size_t i = 0;; ++i)
    {
        const int32_t wanted = reads[i % std::size(reads)];
        const int32_t n = in.Read(chunk.data(), wanted);
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        back.append(chunk.data(), static_cast<size_t>(n));
        // A read shorter than asked is accepted only once the whole file has come back.
        if (n < wanted)
        {
            ASSERT_EQ(back.size(), content.size()) << "a short read before the end";
        }
    }
    EXPECT_TRUE(SameBytes(back, content));
    EXPECT_EQ(in.Read(chunk.data(), 10), 0);
    EXPECT_TRUE(in.Close());
}

TEST(BufferedFile, ReadingPositionsCountTheBytesHandedOut)
{
    CTempFolder dir;
    const std::string path = dir / "data";
    const std::string content = Pattern(100000);
    WriteWhole(path, content);

    CBufferedFile in;
    // The offset 10 makes reading start at byte 10, so the first byte returned is content[10].
    ASSERT_TRUE(in.Open(path, CBufferedFile::modeRead, 10));
    char byte = 0;
    ASSERT_EQ(in.Read(&byte, 1), 1);
    EXPECT_EQ(byte, content[10]);
    EXPECT_EQ(in.Tell(), 11);
    // The length does not cost the reader the buffered bytes.
    EXPECT_EQ(in.GetLength(), 100000);
    ASSERT_EQ(in.Read(&byte, 1), 1);
    EXPECT_EQ(byte, content[11]);
    // A relative seek counts from the reader's position, not the descriptor's.
    EXPECT_EQ(in.Seek(5, 1), 17);
    ASSERT_EQ(in.Read(&byte, 1), 1);
    EXPECT_EQ(byte, content[17]);
    // Origin 2 counts from the end: 100000 - 3 = 99997.
    EXPECT_EQ(in.Seek(-3, 2), 99997);
    ASSERT_EQ(in.Read(&byte, 1), 1);
    EXPECT_EQ(byte, content[99997]);
    // A negative absolute target is refused. The position stays just past the byte read at 99997.
    EXPECT_EQ(in.Seek(-1, 0), -1);
    EXPECT_EQ(in.Tell(), 99998) << "a failed seek keeps the position";

    WriteWhole(path, "abcd");
    // Reopening the same object on new content must drop what was buffered from the old file.
    ASSERT_TRUE(in.Open(path, CBufferedFile::modeRead));
    char buffer[10];
    EXPECT_EQ(in.Read(buffer, 10), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(in.Read(buffer, 10), 0);
}

TEST(BufferedFile, WritingAppendsOrStartsAtTheOffset)
{
    CTempFolder dir;
    const std::string path = dir / "out.txt";
    // Offset -1 appends. Any other offset cuts the file there before writing, and offset 8 past
    // the five bytes leaves three zero bytes before the "!".
    const struct
    {
        int64_t offset;
        std::string expected;
    } cases[] = {
        {-1, "hello!"},
        {0, "!"},
        {2, "he!"},
        {8, std::string("hello\0\0\0!", 9)},
    };
    for (const auto& c : cases)
    {
        WriteWhole(path, "hello");
        // Read-only permission is set so that Open must lift it to write.
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        CBufferedFile out;
        ASSERT_TRUE(out.Open(path, CBufferedFile::modeWrite, c.offset)) << c.offset;
        EXPECT_FALSE(out.WasCreated());
        EXPECT_EQ(out.Write("!", 1), 1);
        EXPECT_TRUE(out.Close());
        EXPECT_EQ(ReadWhole(path), c.expected) << c.offset;
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "the read-only attribute was cleared";
    }

    CBufferedFile fresh;
    ASSERT_TRUE(fresh.Open(dir / "new.txt", CBufferedFile::modeWrite));
    EXPECT_TRUE(fresh.WasCreated());
    EXPECT_EQ(fresh.GetLength(), 0);
    EXPECT_EQ(fresh.Write("xyz", 3), 3);
    // Three bytes are still buffered, yet GetLength already includes them.
    EXPECT_EQ(fresh.GetLength(), 3) << "the length counts the buffered bytes";
    EXPECT_TRUE(fresh.Close());
}

TEST(BufferedFile, WrongModesAndMissingFilesFail)
{
    CTempFolder dir;
    WriteWhole(dir / "there", "data");
    CBufferedFile file;
    char buffer[4];

    // After a failed Open the object stays closed, so every call below returns -1.
    EXPECT_FALSE(file.Open(dir / "missing", CBufferedFile::modeRead));
    EXPECT_EQ(file.GetLastError(), 106);
    EXPECT_EQ(file.GetMode(), CBufferedFile::modeClosed);
    EXPECT_FALSE(file.Open(dir / "no/folder/file", CBufferedFile::modeWrite));
    EXPECT_EQ(file.GetLastError(), 106);
    EXPECT_FALSE(file.Open("", CBufferedFile::modeRead));
    EXPECT_EQ(file.GetLastError(), 102);
    EXPECT_FALSE(file.Open(dir / "there", 3));
    EXPECT_FALSE(file.Open(dir.Path(), CBufferedFile::modeRead));

    // Reached with the object still closed after the failed opens above.
    EXPECT_EQ(file.Read(buffer, 1), -1);
    EXPECT_EQ(file.GetLastError(), 103);
    EXPECT_EQ(file.Write("x", 1), -1);
    EXPECT_EQ(file.Flush(), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.GetLength(), -1);

    // A read-mode stream refuses Write and Flush, and a write-mode stream refuses Read and
    // ReadLine.
    ASSERT_TRUE(file.Open(dir / "there", CBufferedFile::modeRead));
    EXPECT_EQ(file.Write("x", 1), -1);
    EXPECT_EQ(file.Flush(), -1);
    ASSERT_TRUE(file.Open(dir / "there", CBufferedFile::modeWrite));
    EXPECT_EQ(file.Read(buffer, 1), -1);
    std::string line;
    EXPECT_FALSE(file.ReadLine(line));
    EXPECT_TRUE(file.Close());
    // Nothing was written, so opening to append left the content as it was.
    EXPECT_EQ(ReadWhole(dir / "there"), "data");
}

// Writing never goes through a symbolic link at the path, whatever it points
// to; a new file is made only where nothing is.
TEST(BufferedFile, WritingNeverFollowsASymbolicLink)
{
    CTempFolder dir;
    const std::string target = dir / "target.txt";
    WriteWhole(target, "kept");
    const std::string link = dir / "link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = dir / "dangling";
    ASSERT_EQ(::symlink((dir / "made-through-link").c_str(), dangling.c_str()), 0);
    const struct
    {
        const char* name;
        std::string path;
        int mode;
        int64_t offset;
    } cases[] = {
        {"append", link, CBufferedFile::modeWrite, -1},
        {"at an offset", link, CBufferedFile::modeWrite, 0},
        {"new file", link, CBufferedFile::modeCreateNew, -1},
        {"dangling, append", dangling, CBufferedFile::modeWrite, -1},
        {"dangling, new file", dangling, CBufferedFile::modeCreateNew, -1},
    };
    for (const auto& c : cases)
    {
        CBufferedFile file;
        EXPECT_FALSE(file.Open(c.path, c.mode, c.offset)) << c.name;
        EXPECT_EQ(file.GetMode(), CBufferedFile::modeClosed) << c.name;
    }
    EXPECT_EQ(ReadWhole(target), "kept");
    struct stat st{};
    // The dangling link's target must not have been created through it.
    EXPECT_NE(::lstat((dir / "made-through-link").c_str(), &st), 0);

    // A new file where nothing is; not where a file is already.
    CBufferedFile fresh;
    ASSERT_TRUE(fresh.Open(dir / "new.txt", CBufferedFile::modeCreateNew));
    EXPECT_EQ(fresh.Write("xyz", 3), 3);
    EXPECT_TRUE(fresh.Close());
    EXPECT_EQ(ReadWhole(dir / "new.txt"), "xyz");
    EXPECT_FALSE(fresh.Open(dir / "new.txt", CBufferedFile::modeCreateNew));
    EXPECT_EQ(fresh.GetLastError(), 107);
}

TEST(BufferedFile, ReadLineDropsTheLineEnd)
{
    CTempFolder dir;
    const std::string path = dir / "lines.txt";
    // 65535 bytes and a CR fill the first 64 KB read exactly; its LF comes
    // with the second.
    const std::string split(65535, 's');
    const struct
    {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo\r\n\r\n", {"one", "two", ""}},
        {split + "\r\nnext\r\nlast", {split, "next", "last"}},
        {split + "x\r\nnext", {split + "x", "next"}}, // CR and LF both in the second fill
        {"no end", {"no end"}},
        {"cr at end\r", {"cr at end\r"}},
        {"a\rb\n", {"a\rb"}},
        {"", {}},
    };
    // Each case uses a fresh stream, so no buffered bytes carry over between contents.
    for (const auto& c : cases)
    {
        WriteWhole(path, c.content);
        CBufferedFile in;
        ASSERT_TRUE(in.Open(path, CBufferedFile::modeRead));
        std::string line;
        for (const std::string& expected : c.lines)
        {
            EXPECT_TRUE(in.ReadLine(line));
            EXPECT_TRUE(SameBytes(line, expected));
        }
        // A failing ReadLine must clear the line rather than leave the old text.
        line = "stale";
        EXPECT_FALSE(in.ReadLine(line));
        EXPECT_TRUE(line.empty());
    }
}

TEST(BufferedFile, LengthAndPositionFollowTheWrites)
{
    // The stream keeps the file's length itself: after an open at the end,
    // at an offset, on a new file, and after a Seek that moved the position
    // (writes still land at the end).
    CTempFolder dir;
    const struct
    {
        bool existing;
        int64_t offset;
        int64_t lengthAtOpen;
        std::string expected;
    } cases[] = {
        {true, -1, 5, "helloabcZ"},
        {true, 2, 2, "heabcZ"},
        {false, -1, 0, "abcZ"},
    };
    for (const auto& c : cases)
    {
        const std::string path = dir / ("f" + std::to_string(c.offset) + (c.existing ? "e" : "n"));
        if (c.existing)
            WriteWhole(path, "hello");
        CBufferedFile out;
        ASSERT_TRUE(out.Open(path, CBufferedFile::modeWrite, c.offset));
        EXPECT_EQ(out.GetLength(), c.lengthAtOpen) << path;
        EXPECT_EQ(out.Write("abc", 3), 3);
        EXPECT_EQ(out.GetLength(), c.lengthAtOpen + 3) << path;
        EXPECT_EQ(out.Tell(), c.lengthAtOpen + 3) << path;
        // Moving the position does not redirect writes: the following "Z" still lands at the end,
        // so the expected contents end in "abcZ".
        EXPECT_EQ(out.Seek(0, 0), 0);
        EXPECT_EQ(out.Tell(), 0) << path;
        EXPECT_EQ(out.Write("Z", 1), 1);
        EXPECT_EQ(out.Tell(), c.lengthAtOpen + 4) << "the batch went to the end: " << path;
        EXPECT_EQ(out.GetLength(), c.lengthAtOpen + 4) << path;
        EXPECT_TRUE(out.Close());
        EXPECT_EQ(ReadWhole(path), c.expected) << path;
    }
}

TEST(BufferedFile, FailedWriteIsReportedAndCanBeRetried)
{
    CTempFolder dir;
    const std::string path = dir / "full.bin";
    const std::string head(1000, 'a');
    const std::string body = Pattern(65000);

    CBufferedFile out;
    ASSERT_TRUE(out.Open(path, CBufferedFile::modeWrite));
    ASSERT_EQ(out.Write(head.data(), 1000), 1000);
    {
        // Every batch is cut short at 500 bytes by the limit.
        CFileSizeLimit limit(500);
        // The 1000 buffered bytes plus 65000 exceed the 65536 buffer, so the batch is written out
        // and cut short by the limit.
        EXPECT_EQ(out.Write(body.data(), 65000), -1);
        EXPECT_EQ(out.GetLastError(), 102);
        EXPECT_EQ(SizeOf(path), 0) << "the part that was written is taken off again";
        EXPECT_EQ(out.Flush(), -1) << "the earlier bytes stay buffered";
        EXPECT_EQ(out.GetLength(), -1);
        EXPECT_EQ(out.Tell(), -1);
    }
    // With the limit gone, the 1000 bytes still held in the buffer can be written.
    EXPECT_EQ(out.Flush(), 1000);
    EXPECT_TRUE(SameBytes(ReadWhole(path), head)) << "the refused bytes were not kept";
    ASSERT_EQ(out.Write(body.data(), 65000), 65000);
    EXPECT_EQ(out.Tell(), 66000);
    EXPECT_TRUE(SameBytes(ReadWhole(path), head + body));

    ASSERT_EQ(out.Write("tail", 4), 4);
    {
        // 66002 leaves room for 2 of the 4 tail bytes, so Close loses bytes and reports it, and
        // the partial bytes are removed again.
        CFileSizeLimit limit(66002);
        EXPECT_FALSE(out.Close()) << "bytes lost on close are a failure";
    }
    EXPECT_EQ(SizeOf(path), 66000);
    EXPECT_EQ(out.GetMode(), CBufferedFile::modeClosed);
}

namespace
{
// Records, at each call, how many bytes the file held: the observer must be
// told before any buffered byte reaches it.
class CSizeAtWriteOut : public IWriteOutObserver
{
public:
    explicit CSizeAtWriteOut(std::string path) : m_path(std::move(path)) {}
    // Records the file size at each call. Because the file is empty when written, every recorded
    // size must be 0.
    void BeforeWriteOut() override { sizes.push_back(SizeOf(m_path)); }
    std::vector<int64_t> sizes;

private:
    std::string m_path;
};
} // namespace

TEST(BufferedFile, WriteOutObserverIsToldOnceBeforeTheFirstBytesReachTheFile)
{
    CTempFolder dir;
    const std::string path = dir / "out.bin";
    const std::string small = Pattern(100);
    // Ten bytes more than the buffer, so the first Write alone forces a write-out and the second
    // write follows it.
    const std::string big = Pattern(CBufferedFile::kBufferSize + 10);
    const struct
    {
        const char* name;
        const std::string* bytes; // null: nothing written
        bool writeOutBeforeClose;
        size_t told;
    } cases[] = {
        {"nothing written", nullptr, false, 0},
        {"buffered until the close", &small, false, 1},
        {"written out by a flush", &small, true, 1},
        {"written out by a full buffer, then more", &big, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBufferedFile file;
        // Offset 0 cuts the file to nothing, so each case starts from an empty file whatever the
        // one before left.
        ASSERT_TRUE(file.Open(path, CBufferedFile::modeWrite, 0));
        CSizeAtWriteOut observer(path);
        file.SetWriteOutObserver(&observer);
        if (c.bytes)
        {
            ASSERT_EQ(file.Write(c.bytes->data(), int32_t(c.bytes->size())), int32_t(c.bytes->size()));
            ASSERT_EQ(file.Write(c.bytes->data(), int32_t(c.bytes->size())), int32_t(c.bytes->size()));
        }
        if (c.writeOutBeforeClose)
        {
            // Called to write the buffer out before Close, as the case's name has it. Only a
            // non-negative result is required.
            ASSERT_GE(file.GetLength(), 0);
        }
        ASSERT_TRUE(file.Close());
        // Expects exactly c.told calls, each seeing an empty file, so the observer ran before any
        // byte reached it.
        EXPECT_EQ(observer.sizes, std::vector<int64_t>(c.told, 0));
        // Forgotten at the close: the next open's bytes tell nobody.
        ASSERT_TRUE(file.Open(path, CBufferedFile::modeWrite));
        ASSERT_EQ(file.Write("x", 1), 1);
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(observer.sizes.size(), c.told);
    }
}
