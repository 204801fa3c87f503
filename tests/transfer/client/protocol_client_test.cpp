#include "transfer/client/ProtocolClient.h"
#include "transfer/client/DownloadInflation.h"
#include "transfer/client/DownloadVersion.h"
#include "transfer/client/PageBody.h"

#include "foundation/files/FileSystem.h"
#include "foundation/links/LinkItem.h"
#include "foundation/text/StreamInterface.h"
#include "tests/support/CapturedLog.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/base/TransferLog.h"
#include "transfer/base/TransferProgress.h"

#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{
using namespace std::chrono_literals;

// Only a broken client makes a test wait this long.
constexpr auto kBound = 10s;

struct MeterCall
{
    char kind; // 'B' Begin, 'V' SetValues
    int64_t position;
    int64_t total;
    bool operator==(const MeterCall& other) const
    {
        return kind == other.kind && position == other.position && total == other.total;
    }
};

class CRecordingMeter : public ITransferProgress
{
public:
    void Begin(int64_t position, int64_t total) override { calls.push_back({'B', position, total}); }
    void SetValues(int64_t position, int64_t total) override { calls.push_back({'V', position, total}); }
    void SetTotal(int64_t) override {}
    void Advance(int64_t) override {}
    std::vector<MeterCall> calls;
};

// A protocol whose answers the test sets: Connect gives the listed results
// in turn (the last one again when they run out), Download writes the body
// into the file and gives its result.
class CFakeClient : public CProtocolClient
{
public:
    CFakeClient() : CProtocolClient(1) {}

    int Connect(CLinkItem&, ITransferLog*) override
    {
        const size_t at = size_t(connects++);
        if (connectResults.empty())
            return kResultOk;
        return connectResults[at < connectResults.size() ? at : connectResults.size() - 1];
    }
    int Download(CLinkItem&, StreamInterface& file, int64_t offset, int64_t length, ITransferLog*,
                 ITransferProgress*) override
    {
        ++downloads;
        lastOffset = offset;
        lastLength = length;
        if (!body.empty() && file.Write(body.data(), int32_t(body.size())) != int32_t(body.size()))
            return kResultDiskFull;
        if (whileDownloading)
            whileDownloading();
        if (abortAfterDownload)
            SetAborted(1);
        return downloadResult;
    }
    int Upload(CLinkItem&, ITransferLog*, ITransferProgress*) override
    {
        return IsAborted() ? kResultStopped : kResultNotSupported;
    }
    int GetRemoteFileInfo(CLinkItem&, ITransferLog*) override { return kResultOk; }
    bool CheckIdleConnection() override { return IsConnected(); }

    std::vector<int> connectResults;
    int connects = 0;
    std::string body;
    int downloadResult = kResultOk;
    // Runs after the body is written, before the download ends: what
    // another download does meanwhile.
    std::function<void()> whileDownloading;
    bool abortAfterDownload = false;
    int downloads = 0;
    int64_t lastOffset = -2;
    int64_t lastLength = -2;
};

// Compressed by zlib itself: windowBits 31 gives gzip (RFC 1952), 15 a zlib
// stream (RFC 1950), -15 bare deflate data (RFC 1951).
std::string Compress(const std::string& data, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
constexpr int kGzip = 31;
constexpr int kZlib = 15;
constexpr int kBareDeflate = -15;

std::string Page()
{
    std::string page = "<html><body>\n";
    for (int i = 0; i < 3000; ++i)
        page += "<p>line " + std::to_string(i * 7919 % 10007) + "</p>\n";
    return page + "</body></html>\n";
}

CLinkItem Request(const std::string& localPath)
{
    CLinkItem request;
    request.SetString(LI_LOCAL_FILE, localPath.c_str());
    return request;
}

int64_t Size(const CLinkItem& request, int id)
{
    int64_t value = -2;
    request.GetInt64(id, value);
    return value;
}

bool Exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

TEST(ProtocolClient, ResumesAtTheEndOfAnExistingFile)
{
    CTempFolder dir;
    const std::string path = dir / "file.bin";
    const std::string earlier(1000, 'e');
    WriteWhole(path, earlier);

    CFakeClient client;
    client.body = std::string(500, 'n');
    CLinkItem request = Request(path);
    request.SetInt64(LI_SIZE, 1500);
    request.SetString(LI_TIME, "01/02/2020 03:04:05");
    CRecordingMeter meter;
    CCapturedLog log;
    EXPECT_EQ(client.DownloadToFile(request, log.Get(), &meter), kResultOk);

    EXPECT_EQ(client.lastOffset, 1000);
    EXPECT_EQ(client.lastLength, -1);
    EXPECT_EQ(meter.calls, (std::vector<MeterCall>{{'B', 1000, 1500}, {'V', 1500, 1500}}));
    EXPECT_TRUE(ReadWhole(path) == earlier + client.body);
    EXPECT_EQ(Size(request, LI_SIZE), 1500);
    int64_t size = 0;
    COleDateTime modified;
    uint32_t attributes = 0;
    ASSERT_TRUE(GetFileInfo(path, size, modified, attributes));
    EXPECT_EQ(modified.Format("%m/%d/%Y %H:%M:%S"), "01/02/2020 03:04:05");
}

// The record a new download leaves: a part that stays is a partial of the
// response's version, whether its bytes went out while the body came (a
// body larger than the file's buffer) or only at the close; a whole file is
// complete, dated by the server, and the item's local values are the
// file's.
TEST(ProtocolClient, DownloadLeavesTheRecordOfWhatItStored)
{
    const struct
    {
        const char* name;
        size_t bodySize;
        int result;
    } cases[] = {
        {"whole small file", 100, kResultOk},
        {"whole file larger than the buffer", 200000, kResultOk},
        {"small part", 100, kWsaConnReset},
        {"part larger than the buffer", 200000, kWsaConnReset},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder dir;
        const std::string path = dir / "file.bin";
        CFakeClient client;
        client.body = std::string(c.bodySize, 'b');
        client.downloadResult = c.result;
        CLinkItem request = Request(path);
        request.SetString(LI_ETAG, "\"v1\"");
        request.SetString(LI_TIME, "01/02/2020 03:04:05");
        EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), c.result);
        SDownloadVersion version;
        ASSERT_TRUE(ReadDownloadVersion(path, version));
        EXPECT_EQ(version.m_partial, c.result != kResultOk);
        EXPECT_EQ(version.m_etag, "\"v1\"");
        EXPECT_EQ(ReadWhole(path), client.body);
        if (c.result != kResultOk)
            continue;
        EXPECT_EQ(Size(request, LI_LOCAL_SIZE), int64_t(c.bodySize));
        EXPECT_EQ(request.GetStringValue(LI_LOCAL_TIME), "01/02/2020 03:04:05");
        int64_t size = 0;
        COleDateTime modified;
        uint32_t attributes = 0;
        ASSERT_TRUE(GetFileInfo(path, size, modified, attributes));
        EXPECT_EQ(modified.Format("%m/%d/%Y %H:%M:%S"), "01/02/2020 03:04:05");
    }
}

TEST(ProtocolClient, NewDownloadCreatesItsFolder)
{
    CTempFolder dir;
    const std::string path = dir / "site/sub/page.html";
    CFakeClient client;
    client.body = "<html></html>";
    CLinkItem request = Request(path);
    CRecordingMeter meter;
    CCapturedLog log;
    EXPECT_EQ(client.DownloadToFile(request, log.Get(), &meter), kResultOk);
    EXPECT_EQ(client.lastOffset, 0);
    EXPECT_EQ(meter.calls, (std::vector<MeterCall>{{'B', 0, -1}, {'V', 13, 13}}));
    EXPECT_EQ(ReadWhole(path), client.body);
    EXPECT_TRUE(log.Contains("S:\tCreating new local dir " + dir.Path() + "/site/sub.\r\n"));
}

// A failed download keeps only what it got, and never with the server's
// date: a part dated like the whole would pass for the finished file.
TEST(ProtocolClient, FailedDownloadKeepsOnlyWhatItGot)
{
    const struct
    {
        const char* name;
        const char* earlier; // null: no file before
        const char* body;
        bool fileStays;
    } cases[] = {
        {"new file, nothing received", nullptr, "", false},
        {"new file, part received", nullptr, "partial", true},
        {"resumed file, nothing received", "old", "", true},
        {"resumed file, part received", "old", "partial", true},
        {"empty file there before, nothing received", "", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder dir;
        const std::string path = dir / "file.bin";
        if (c.earlier)
            WriteWhole(path, c.earlier);
        CFakeClient client;
        client.body = c.body;
        client.downloadResult = kWsaConnReset;
        CLinkItem request = Request(path);
        request.SetInt64(LI_SIZE, 99);
        request.SetString(LI_TIME, "01/02/2020 03:04:05");
        CRecordingMeter meter;
        EXPECT_EQ(client.DownloadToFile(request, nullptr, &meter), kWsaConnReset);
        EXPECT_EQ(FileExists(path), c.fileStays);
        if (c.fileStays)
        {
            EXPECT_EQ(ReadWhole(path), std::string(c.earlier ? c.earlier : "") + c.body);
            int64_t size = 0;
            COleDateTime modified;
            uint32_t attributes = 0;
            ASSERT_TRUE(GetFileInfo(path, size, modified, attributes));
            EXPECT_NE(modified.Format("%m/%d/%Y %H:%M:%S"), "01/02/2020 03:04:05");
        }
        EXPECT_EQ(meter.calls.size(), 1u); // Begin only
        EXPECT_EQ(Size(request, LI_SIZE), 99);
    }
}

// A download that cannot be written says why, in the log and in the status
// line the link's status shows: the system's own words. The cases fail for
// root too; the one for permission bits only where they bind.
TEST(ProtocolClient, AFileOrFolderThatCannotBeWrittenGivesTheSystemsReason)
{
    CTempFolder dir;
    WriteWhole(dir / "plain", "a file");
    ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0500), 0);
    const std::string longName = dir / (std::string(300, 'n') + ".html");
    struct Case
    {
        const char* name;
        std::string root;
        std::string path;
        int expected;
        std::string line;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"a name too long", dir.Path(), longName, kResultWriteError,
         "E:\tCannot open file \"" + longName + "\": file name too long.\r\n", "file name too long"},
        {"a folder below a file", dir / "plain/site", dir / "plain/site/sub/page.html", kResultAccessDenied,
         "E:\tCant create local dir " + dir.Path() + "/plain/site/sub: not a directory.\r\n", "not a directory"},
    };
    if (::geteuid() != 0)
        cases.push_back({"a folder without write permission", dir / "locked", dir / "locked/page.html", kResultReadOnly,
                         "E:\tCannot open file \"" + dir.Path() + "/locked/page.html\": permission denied.\r\n",
                         "permission denied"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeClient client;
        client.body = "body";
        CLinkItem request = Request(c.path);
        request.SetString(LI_LOCAL_ROOT, c.root.c_str());
        CCapturedLog log;
        EXPECT_EQ(client.DownloadToFile(request, log.Get(), nullptr), c.expected);
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        std::string reason;
        EXPECT_TRUE(request.GetString(LI_LOCAL_ERROR, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(request.Has(LI_STATUS_LINE)) << "the server's status line is left alone";
        EXPECT_EQ(client.downloads, 0);
    }
    EXPECT_EQ(ReadWhole(dir / "plain"), "a file");
    ::chmod((dir / "locked").c_str(), 0700);
}

TEST(ProtocolClient, AbortedBeforeStartTouchesNothing)
{
    CTempFolder dir;
    CFakeClient client;
    client.SetAborted(1);
    CLinkItem request = Request(dir / "new/file.bin");
    EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), kResultStopped);
    EXPECT_EQ(client.downloads, 0);
    EXPECT_FALSE(Exists(dir / "new"));
}

TEST(ProtocolClient, RetryableCodes)
{
    for (int code : {110, 1006, 1007, 10050, 10053, 10054, 10060, 10061, 10064})
        EXPECT_TRUE(IsRetryableResult(code)) << code;
    for (int code : {0, 3, 4, 100, 102, 108, 1001, 1008, 1009, 1019, 1020, 10013, 10051, 10065})
        EXPECT_FALSE(IsRetryableResult(code)) << code;
    for (int code : {110, 10051, 10060, 10061, 10064, 10065})
        EXPECT_TRUE(IsNoAnswerResult(code)) << code;
    for (int code : {0, 3, 1006, 1007, 1008, 1011, 10050, 10053, 10054})
        EXPECT_FALSE(IsNoAnswerResult(code)) << code;
}

TEST(ProtocolClient, RunWithRetriesRetriesOnlyRetryableCodes)
{
    const struct
    {
        const char* name;
        int retries;
        std::vector<int> results;
        int expected;
        int connects;
        bool failedLine;
        int flags = 0;
    } cases[] = {
        {"no retries allowed", 0, {10061}, 10061, 1, true},
        {"refused three times", 2, {10061, 10061, 10061}, 10061, 3, true},
        {"time-out, then connected", 2, {110, 0}, 0, 2, false},
        {"host not found is final", 3, {1008}, 1008, 1, true},
        {"a stop is not retried", 3, {3}, 3, 1, false},
        {"no answer is final: refused once", 3, {10061, 0}, 10061, 1, true, 1 << LI_FLAG_NO_ANSWER_IS_FINAL},
        {"no answer is final: time-out once", 3, {110, 0}, 110, 1, true, 1 << LI_FLAG_NO_ANSWER_IS_FINAL},
        {"no answer is final: a reset is tried again",
         3,
         {10054, 0},
         0,
         2,
         false,
         1 << LI_FLAG_NO_ANSWER_IS_FINAL},
        {"no answer is final: the same failure three times ends it",
         5,
         {10054, 10054, 10054, 0},
         10054,
         3,
         true,
         1 << LI_FLAG_NO_ANSWER_IS_FINAL},
        {"the same failure retried as often as the settings allow", 3, {10054, 10054, 10054, 0}, 0, 4, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeClient client;
        client.connectResults = c.results;
        CLinkItem request;
        request.SetOperationAndFlags(LI_OP_DOWNLOAD, c.flags);
        request.SetInt(LI_CONNECTION_RETRIES, c.retries);
        request.SetInt(LI_CONNECTION_DELAY, 0);
        CCapturedLog log;
        EXPECT_EQ(client.RunWithRetries(request, log.Get()), c.expected);
        EXPECT_EQ(client.connects, c.connects);
        const int retries = c.connects - 1;
        EXPECT_EQ(log.Count("--- Retry #"), retries);
        // With no delay the flag's retries wait for nothing.
        EXPECT_EQ(log.Count("S:\tWaiting 0 seconds...\r\n"), c.flags != 0 ? 0 : retries);
        EXPECT_FALSE(log.Contains("milliseconds")) << log.Text();
        for (int n = 1; n <= retries; ++n)
            EXPECT_TRUE(log.Contains("S:\t--- Retry #" + std::to_string(n) + " from " +
                                     std::to_string(c.retries) + " ---\r\n"));
        EXPECT_EQ(log.Contains("E:\tConnection failed.\r\n"), c.failedLine);
    }
}

// A check's waits between retries: a quarter second, doubled with each
// retry, never above the connection delay, however many retries.
TEST(ProtocolClient, CheckRetryWaitsGrowUpToTheDelay)
{
    const struct
    {
        int retry;
        int delaySeconds;
        int64_t ms;
    } cases[] = {
        {1, 10, 250},   {2, 10, 500},      {3, 10, 1000},         {6, 10, 8000}, {7, 10, 10000},
        {1000, 10, 10000}, {1, 0, 0},      {5, 0, 0},             {3, 1, 1000},  {1, -5, 0},
        {64, 3600, 3600000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRetryWaitMs(c.retry, c.delaySeconds), c.ms) << c.retry << " " << c.delaySeconds;
}

TEST(ProtocolClient, AbortEndsTheRetryWaitAtOnce)
{
    CFakeClient client;
    client.connectResults = {kWsaConnRefused};
    CLinkItem request;
    request.SetInt(LI_CONNECTION_RETRIES, 5);
    request.SetInt(LI_CONNECTION_DELAY, 600);
    CCapturedLog log;
    auto run = std::async(std::launch::async, [&] { return client.RunWithRetries(request, log.Get()); });
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!log.Contains("Waiting 600 seconds...") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(log.Contains("Waiting 600 seconds..."));
    client.Abort();
    ASSERT_EQ(run.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(run.get(), kResultStopped);
    EXPECT_EQ(client.connects, 1);
    EXPECT_FALSE(log.Contains("Connection failed."));
}

// A compressed body passes through hidden files and leaves only the
// inflated file under its name: a site's own "page.html.gz" beside it (even
// a read-only one) keeps its bytes, and no compressed twin is left.
TEST(ProtocolClient, InflatesCompressedBodies)
{
    const std::string page = Page();
    const struct
    {
        const char* name;
        const char* encoding;
        const char* contentType;
        int windowBits;
        bool inflated;
    } cases[] = {
        {"gzip", "gzip", "text/html", kGzip, true},
        {"x-gzip", "x-gzip", "text/html", kGzip, true},
        {"any case and blanks", " GZip ", "text/html", kGzip, true},
        {"deflate as zlib", "deflate", "text/html", kZlib, true},
        {"deflate as bare data", "Deflate", "text/html", kBareDeflate, true},
        {"a tar archive stays as received", "gzip", "Application/X-Tar", kGzip, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder dir;
        const std::string path = dir / "page.html";
        WriteWhole(path + ".gz", "the site's own archive");
        ::chmod((path + ".gz").c_str(), 0444);

        CFakeClient client;
        client.body = Compress(page, c.windowBits);
        CLinkItem request = Request(path);
        request.SetString(LI_CONTENT_ENCODING, c.encoding);
        request.SetString(LI_CONTENT_TYPE, c.contentType);
        request.SetInt64(LI_SIZE, int64_t(client.body.size()));
        CRecordingMeter meter;
        CCapturedLog log;
        ASSERT_EQ(client.DownloadToFile(request, log.Get(), &meter), kResultOk) << log.Text();

        const std::string expected = c.inflated ? page : client.body;
        EXPECT_TRUE(ReadWhole(path) == expected);
        EXPECT_EQ(Size(request, LI_SIZE), int64_t(expected.size()));
        ASSERT_EQ(meter.calls.size(), 2u);
        EXPECT_EQ(meter.calls[1], (MeterCall{'V', int64_t(expected.size()), int64_t(expected.size())}));
        EXPECT_EQ(log.Contains("S:\tDecompressing file " + path + ".\r\n"), c.inflated);
        EXPECT_EQ(ReadWhole(path + ".gz"), "the site's own archive");
        EXPECT_EQ(FilesBelow(dir.Path()), (std::set<std::string>{"page.html", "page.html.gz"}));
    }
}

// An older finished copy stays whole until the new one replaces it: a
// compressed body stopped or refused never touches it.
TEST(ProtocolClient, CompressedBodyReplacesAnOlderCopyOnlyWhenWhole)
{
    const std::string page = Page();
    const std::string gzip = Compress(page, kGzip);
    const struct
    {
        const char* name;
        std::string body;
        bool abortAfterDownload;
        int expected;
    } cases[] = {
        {"whole", gzip, false, kResultOk},
        {"stopped", gzip, true, kResultStopped},
        {"cut short", gzip.substr(0, gzip.size() / 2), false, kResultProtocolError},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder dir;
        const std::string path = dir / "page.html";
        WriteWhole(path, "older copy");
        CFakeClient client;
        client.body = c.body;
        client.abortAfterDownload = c.abortAfterDownload;
        CLinkItem request = Request(path);
        request.SetString(LI_IF_MODIFIED_SINCE, "Tue, 14 Nov 2023 22:13:20 GMT");
        request.SetString(LI_CONTENT_ENCODING, "gzip");
        EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), c.expected);
        EXPECT_TRUE(ReadWhole(path) == (c.expected == kResultOk ? page : "older copy"));
        EXPECT_EQ(FilesBelow(dir.Path()), std::set<std::string>{"page.html"});
    }
}

// Another download needs the page's name for a folder ("docs/x.html" while
// "docs" is written): the page becomes that folder's "index.html", and the
// item names it there, whether the body went to the file or to the hidden
// files of a compressed body.
TEST(ProtocolClient, APageWhoseNameBecomesAFolderMeanwhileIsItsFolderPage)
{
    const std::string page = Page();
    for (const char* encoding : {"", "gzip"})
    {
        SCOPED_TRACE(encoding);
        CTempFolder dir;
        const std::string path = dir / "docs";
        CFakeClient client;
        client.body = *encoding ? Compress(page, kGzip) : page;
        client.whileDownloading = [&] {
            CFakeClient other;
            ASSERT_EQ(other.EnsureLocalDir(dir.Path(), path + "/x.html", nullptr, nullptr), kResultOk);
            WriteWhole(path + "/x.html", "below");
        };
        CLinkItem request = Request(path);
        request.SetString(LI_CONTENT_ENCODING, encoding);
        CCapturedLog log;
        ASSERT_EQ(client.DownloadToFile(request, log.Get(), nullptr), kResultOk) << log.Text();
        EXPECT_EQ(CProtocolClient::GetLocalFilePath(request), path + "/index.html");
        EXPECT_TRUE(ReadWhole(path + "/index.html") == page);
        EXPECT_EQ(ReadWhole(path + "/x.html"), "below");
        EXPECT_EQ(FilesBelow(dir.Path()), (std::set<std::string>{"docs/index.html", "docs/x.html"}));
        EXPECT_EQ(Size(request, LI_LOCAL_SIZE), int64_t(page.size()));
    }
}

// A page and pages below its name downloaded side by side, each page below
// making the folder first (as its job does before it connects) and writing
// into it after: the page's own download can find that folder in its way
// while it is still empty and clear it, and the pages below make it again
// at once. Whichever step comes first, the page ends a file of its own (at
// its name, or as the folder's "index.html" where the item names it), or
// is refused for a folder that holds pages (its job then goes into it);
// never failed over a folder that came back between the clearing and the
// open. The pages below are always written.
TEST(ProtocolClient, APageAndPagesBelowItsNameRacingAreAllKept)
{
    const std::string page = Page();
    const auto until = std::chrono::steady_clock::now() + 4s;
    int rounds = 0;
    for (; rounds < 200 && std::chrono::steady_clock::now() < until; ++rounds)
    {
        const bool gzip = rounds % 2 == 1;
        SCOPED_TRACE(std::string(gzip ? "gzip" : "plain") + ", round " + std::to_string(rounds));
        CTempFolder dir;
        const std::string path = dir / "docs";
        std::atomic<int> ready{0};
        const auto start = [&] {
            ++ready;
            while (ready.load() < 4)
                std::this_thread::yield();
        };
        std::vector<std::future<int>> below;
        for (int i = 0; i < 3; ++i)
        {
            below.push_back(std::async(std::launch::async, [&, i] {
                start();
                CFakeClient other;
                other.body = "below";
                const std::string name = path + "/p" + std::to_string(i) + ".html";
                if (other.EnsureLocalDir(dir.Path(), name, nullptr, nullptr) != kResultOk)
                    return -1;
                // As long as a connect takes, and each a little longer.
                std::this_thread::sleep_for(std::chrono::microseconds(20 * i));
                CLinkItem request = Request(name);
                request.SetString(LI_LOCAL_ROOT, dir.Path().c_str());
                return other.DownloadToFile(request, nullptr, nullptr);
            }));
        }
        start();
        CFakeClient client;
        client.body = gzip ? Compress(page, kGzip) : page;
        // The download folder, as every job names it: without it the
        // nearest folder that stood at the start would be taken for it.
        CLinkItem request = Request(path);
        request.SetString(LI_LOCAL_ROOT, dir.Path().c_str());
        request.SetString(LI_CONTENT_ENCODING, gzip ? "gzip" : "");
        CCapturedLog log;
        const int result = client.DownloadToFile(request, log.Get(), nullptr);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(below[i].get(), kResultOk) << i;
            EXPECT_EQ(ReadWhole(path + "/p" + std::to_string(i) + ".html"), "below") << i;
        }
        ASSERT_TRUE(result == kResultOk || result == kResultAccessDenied) << result << "\n" << log.Text();
        std::set<std::string> expected = {"docs/p0.html", "docs/p1.html", "docs/p2.html"};
        if (result == kResultOk)
        {
            // Moved into the folder after the download looked, the page is
            // still named by the folder (its readers take the folder's page).
            const std::string saved = CProtocolClient::GetLocalFilePath(request);
            EXPECT_TRUE(saved == path || saved == path + "/index.html") << saved;
            EXPECT_TRUE(ReadWhole(path + "/index.html") == page);
            expected.insert("docs/index.html");
        }
        EXPECT_EQ(FilesBelow(dir.Path()), expected);
    }
    EXPECT_GE(rounds, 20);
}

// A saved page whose name pages below it need for a folder becomes that
// folder's page in one step: whoever reads the page meanwhile (the parse of
// the page runs beside the downloads) finds it at its name or, once the
// name is a folder, as its "index.html"; never nothing. No hidden name is
// left behind.
TEST(ProtocolClient, APageMovedIntoItsFolderIsNeverMissingForItsReaders)
{
    const auto until = std::chrono::steady_clock::now() + 3s;
    int rounds = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < until; ++rounds)
    {
        CTempFolder dir;
        const std::string path = dir / "docs";
        WriteWhole(path, "the page");
        std::atomic<bool> moved{false};
        std::atomic<bool> started{false};
        // Reads as the parse of a page does: a folder at the name holds it
        // as its page.
        auto reader = std::async(std::launch::async, [&] {
            int missed = 0;
            bool last = false;
            while (!last)
            {
                last = moved.load();
                int fd = ::open(path.c_str(), O_RDONLY);
                if (fd < 0 && errno == EISDIR)
                    fd = ::open((path + "/index.html").c_str(), O_RDONLY);
                if (fd < 0)
                    ++missed;
                else
                    ::close(fd);
                started = true;
            }
            return missed;
        });
        while (!started.load())
            std::this_thread::yield();
        CFakeClient other;
        ASSERT_EQ(other.EnsureLocalDir(dir.Path(), path + "/x.html", nullptr, nullptr), kResultOk);
        moved = true;
        EXPECT_EQ(reader.get(), 0) << "round " << rounds;
        EXPECT_EQ(ReadWhole(path + "/index.html"), "the page");
        EXPECT_EQ(FilesBelow(dir.Path()), std::set<std::string>{"docs/index.html"});
    }
    EXPECT_GE(rounds, 20);
}

TEST(ProtocolClient, AFolderNamedLikeACompressedTwinIsLeftAlone)
{
    CTempFolder dir;
    const std::string path = dir / "page.html";
    ASSERT_EQ(::mkdir((path + ".gz").c_str(), 0755), 0);
    WriteWhole(path + ".gz/inside", "kept");
    const std::string page = Page();
    CFakeClient client;
    client.body = Compress(page, kGzip);
    CLinkItem request = Request(path);
    request.SetString(LI_CONTENT_ENCODING, "gzip");
    EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), kResultOk);
    EXPECT_EQ(ReadWhole(path + ".gz/inside"), "kept");
    EXPECT_TRUE(ReadWhole(path) == page);
}

// A symbolic link planted in the download folder, at the download's own name
// or at its temporary name, never carries a write outside it: the file it
// points to keeps its bytes.
TEST(ProtocolClient, PlantedSymbolicLinksAreNeverWrittenThrough)
{
    const struct
    {
        const char* name;
        const char* linkAt; // "": the download's path; else which hidden name
        const char* encoding;
        int result;
    } cases[] = {
        // The download's name: the download fails, nothing is written.
        {"at the name", "", "", kResultAccessDenied},
        // The temporary name of the inflation: the link goes, a new file
        // takes its place, and the download ends well.
        {"at the temporary name", "inflating", "deflate", kResultOk},
        // The hidden name of the received body: the same.
        {"at the received body's name", "received", "deflate", kResultOk},
    };
    for (const auto& c : cases)
    {
        CTempFolder outside;
        CTempFolder dir;
        const std::string victim = outside / "victim.txt";
        WriteWhole(victim, "untouched");
        const std::string path = dir / "page.html";
        const std::string where = c.linkAt;
        const std::string link = where == "inflating" ? InflatingPath(path)
                                 : where == "received" ? ReceivedBodyPath(path)
                                                       : path;
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0) << c.name;
        const std::string page = Page();
        CFakeClient client;
        client.body = *c.encoding ? Compress(page, kZlib) : page;
        CLinkItem request = Request(path);
        request.SetString(LI_CONTENT_ENCODING, c.encoding);
        CCapturedLog log;
        EXPECT_EQ(client.DownloadToFile(request, log.Get(), nullptr), c.result) << c.name << "\n" << log.Text();
        EXPECT_TRUE(ReadWhole(victim) == "untouched") << c.name;
        if (c.result == kResultOk)
        {
            EXPECT_TRUE(ReadWhole(path) == page) << c.name;
        }
    }
}

// A folder below the download's root that is a symbolic link to elsewhere,
// from the start or made while the body arrives, never carries the file,
// its hidden files, their renames or deletes out of the root: the file
// outside keeps its bytes and nothing is added beside it.
TEST(ProtocolClient, AFolderBelowTheRootThatIsOrBecomesALinkIsNeverWrittenThrough)
{
    const struct
    {
        const char* name;
        bool linkedAtStart;
        const char* encoding;
        int result; // -1: a failure of any kind
    } cases[] = {
        {"linked at the start", true, "", kResultAccessDenied},
        {"linked at the start, compressed", true, "gzip", kResultAccessDenied},
        // The open file stays where it was opened (the folder moved aside).
        {"linked while downloading", false, "", kResultOk},
        // The received body is not found through the link, and the
        // inflation's hidden file would be made through it.
        {"linked while downloading, compressed", false, "gzip", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder outside;
        CTempFolder dir;
        WriteWhole(outside / "page.html", "kept outside");
        const std::string site = dir / "site";
        const auto linkSite = [&] {
            ASSERT_EQ(::rename(site.c_str(), (site + ".aside").c_str()), 0);
            ASSERT_EQ(::symlink(outside.Path().c_str(), site.c_str()), 0);
        };
        ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
        if (c.linkedAtStart)
            linkSite();
        const std::string page = Page();
        CFakeClient client;
        client.body = *c.encoding ? Compress(page, kGzip) : page;
        if (!c.linkedAtStart)
            client.whileDownloading = linkSite;
        CLinkItem request = Request(site + "/page.html");
        request.SetString(LI_LOCAL_ROOT, dir.Path().c_str());
        request.SetString(LI_CONTENT_ENCODING, c.encoding);
        request.SetString(LI_TIME, "01/02/2020 03:04:05");
        struct stat before{};
        ASSERT_EQ(::stat((outside / "page.html").c_str(), &before), 0);
        CCapturedLog log;
        const int result = client.DownloadToFile(request, log.Get(), nullptr);
        if (c.result == -1)
        {
            EXPECT_NE(result, kResultOk) << log.Text();
        }
        else
        {
            EXPECT_EQ(result, c.result) << log.Text();
        }
        EXPECT_EQ(ReadWhole(outside / "page.html"), "kept outside");
        EXPECT_EQ(FilesBelow(outside.Path()), std::set<std::string>{"page.html"});
        struct stat after{};
        ASSERT_EQ(::stat((outside / "page.html").c_str(), &after), 0);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
        if (c.result == kResultOk)
        {
            EXPECT_TRUE(ReadWhole(site + ".aside/page.html") == page);
        }
        if (c.linkedAtStart)
        {
            EXPECT_TRUE(log.Contains("local path leads through a symbolic link")) << log.Text();
        }
    }
}

TEST(ProtocolClient, BareDeflateBodyThatOpensLikeAZlibHeader)
{
    // A stored block whose first two bytes (78 01) also form a valid zlib
    // header: read as zlib its block lengths do not match; read as bare
    // deflate data it is "A" and an empty final block.
    CTempFolder dir;
    const std::string path = dir / "a.txt";
    CFakeClient client;
    client.body = std::string("\x78\x01\x00\xFE\xFF"
                              "A"
                              "\x01\x00\x00\xFF\xFF",
                              11);
    CLinkItem request = Request(path);
    request.SetString(LI_CONTENT_ENCODING, "deflate");
    EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), kResultOk);
    EXPECT_EQ(ReadWhole(path), "A");
}

TEST(ProtocolClient, CompressedBodyFailuresKeepTheEarlierFiles)
{
    const std::string page = Page();
    const std::string gzip = Compress(page, kGzip);
    const std::string zlib = Compress(page, kZlib);
    const struct
    {
        const char* name;
        const char* encoding;
        std::string body;
        bool abortAfterDownload;
        int expected;
    } cases[] = {
        {"gzip cut short", "gzip", gzip.substr(0, gzip.size() - 100), false, kResultProtocolError},
        {"gzip with a wrong CRC", "gzip", gzip.substr(0, gzip.size() - 8) + std::string(8, '\0'), false,
         kResultProtocolError},
        {"said gzip, sent plain", "gzip", page, false, kResultProtocolError},
        {"deflate cut short", "deflate", zlib.substr(0, zlib.size() / 2), false, kResultProtocolError},
        {"stopped while inflating", "gzip", gzip, true, kResultStopped},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder dir;
        const std::string path = dir / "page.html";
        WriteWhole(path + ".gz", "the site's own archive");
        CFakeClient client;
        client.body = c.body;
        client.abortAfterDownload = c.abortAfterDownload;
        CLinkItem request = Request(path);
        request.SetString(LI_CONTENT_ENCODING, c.encoding);
        request.SetInt64(LI_SIZE, int64_t(c.body.size()));
        CRecordingMeter meter;
        CCapturedLog log;
        EXPECT_EQ(client.DownloadToFile(request, log.Get(), &meter), c.expected);
        // Nothing stays under the page's name (compressed bytes are no
        // copy of it, nor a partial to continue), the file beside it is
        // untouched, and the hidden files are gone.
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(FilesBelow(dir.Path()), std::set<std::string>{"page.html.gz"});
        EXPECT_EQ(meter.calls.size(), 1u);
        EXPECT_EQ(Size(request, LI_SIZE), int64_t(c.body.size()));
        if (c.expected == kResultProtocolError)
        {
            EXPECT_TRUE(log.Contains("E:\tProtocol error: compressed body is damaged or truncated.\r\n"));
        }
    }
}

// A small response that inflates past a thousand times its size and past
// the floor of the cap is a decompression bomb: the download fails before
// it fills the disk, and neither the half-inflated file nor the compressed
// body stays (a user would later open garbage under the page's name). A body just as
// large that stays within the ratio inflates.
TEST(ProtocolClient, DecompressionBombFailsAndLeavesNoInflatedFile)
{
    const std::string zeros(kMinInflatedSizeCap + 4 * 1024 * 1024, '\0');
    const std::string bomb = Compress(zeros, kGzip);
    ASSERT_GT(int64_t(zeros.size()), kMaxInflationRatio * int64_t(bomb.size()));

    CTempFolder dir;
    const std::string path = dir / "bomb.html";
    CFakeClient client;
    client.body = bomb;
    CLinkItem request = Request(path);
    request.SetString(LI_CONTENT_ENCODING, "gzip");
    request.SetInt64(LI_SIZE, int64_t(bomb.size()));
    CCapturedLog log;
    EXPECT_EQ(client.DownloadToFile(request, log.Get(), nullptr), kResultProtocolError);
    EXPECT_TRUE(log.Contains("E:\tProtocol error: compressed body inflates beyond any sound size.\r\n"))
        << log.Text();
    EXPECT_TRUE(FilesBelow(dir.Path()).empty());

    // Within the floor of the cap, the same ratio is a sound file.
    const std::string small(1024 * 1024, '\0');
    CFakeClient fine;
    fine.body = Compress(small, kGzip);
    CLinkItem second = Request(dir / "small.html");
    second.SetString(LI_CONTENT_ENCODING, "gzip");
    second.SetInt64(LI_SIZE, int64_t(fine.body.size()));
    EXPECT_EQ(fine.DownloadToFile(second, nullptr, nullptr), kResultOk);
    EXPECT_TRUE(ReadWhole(dir / "small.html") == small);
}

// count zero bytes compressed, fed to zlib a block at a time so that the
// test never holds the inflated size.
std::string CompressedZeros(int64_t count, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char block[1 << 16];
    for (int64_t left = count; ; )
    {
        const int64_t take = std::min<int64_t>(left, int64_t(zeros.size()));
        left -= take;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = uInt(take);
        int status = Z_OK;
        do
        {
            stream.next_out = reinterpret_cast<Bytef*>(block);
            stream.avail_out = sizeof block;
            status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(block, sizeof block - stream.avail_out);
        } while (stream.avail_out == 0);
        if (left == 0)
        {
            EXPECT_EQ(status, Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&stream);
    return out;
}

// A bomb whose whole body would allow gigabytes at the ratio (a large body
// of nothing but runs) is stopped while it grows, at the floor of the cap:
// a cap on the files this test may write, well above the floor and far
// below the body's share, shows that nothing more reached the disk.
TEST(ProtocolClient, LargeDecompressionBombStopsAtTheFloor)
{
    const int64_t inflated = 48 * 1024 * 1024;
    const struct
    {
        const char* encoding;
        int windowBits;
    } cases[] = {{"gzip", kGzip}, {"deflate", kZlib}, {"deflate", kBareDeflate}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.windowBits));
        CFakeClient client;
        client.body = CompressedZeros(inflated, c.windowBits);
        ASSERT_LT(kMinInflatedSizeCap * 2, kMaxInflationRatio * int64_t(client.body.size()))
            << "the whole body's share passes the file cap below";
        CTempFolder dir;
        const std::string path = dir / "bomb.html";
        CLinkItem request = Request(path);
        request.SetString(LI_CONTENT_ENCODING, c.encoding);
        CCapturedLog log;
        int result;
        {
            CFileSizeLimit limit(rlim_t(kMinInflatedSizeCap * 2));
            result = client.DownloadToFile(request, log.Get(), nullptr);
        }
        EXPECT_EQ(result, kResultProtocolError);
        EXPECT_TRUE(log.Contains("E:\tProtocol error: compressed body inflates beyond any sound size.\r\n"))
            << log.Text();
        EXPECT_FALSE(Exists(path + "~.xed"));
    }
}

// Text that compresses well but stays within the ratio inflates whole past
// the floor.
TEST(ProtocolClient, RepetitiveTextPastTheFloorInflates)
{
    std::string text;
    for (int i = 0; int64_t(text.size()) < kMinInflatedSizeCap + 1024 * 1024; ++i)
        text += "<tr><td>row " + std::to_string(i) + "</td><td>the same words on every row</td></tr>\n";
    CFakeClient client;
    client.body = Compress(text, kGzip);
    CTempFolder dir;
    CLinkItem request = Request(dir / "table.html");
    request.SetString(LI_CONTENT_ENCODING, "gzip");
    EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), kResultOk);
    EXPECT_TRUE(ReadWhole(dir / "table.html") == text);
}

// A compressed page read only for its links (the link checker's) is
// inflated no further than the parser reads, however sound its ratio: the
// file ends after kMaxReadForLinksSize bytes of the page's own text, and the
// download succeeds. The same body downloaded for the user inflates whole.
TEST(ProtocolClient, PageReadForLinksInflatesAsFarAsItsLinks)
{
    std::string text;
    for (int i = 0; int64_t(text.size()) < kMaxReadForLinksSize + 4 * 1024 * 1024; ++i)
        text += "<li><a href=\"page" + std::to_string(i) + ".html\">page " + std::to_string(i) + "</a></li>\n";
    const std::string body = Compress(text, kGzip);
    ASSERT_LT(int64_t(text.size()), kMaxInflationRatio * int64_t(body.size()));
    for (const bool forLinks : {true, false})
    {
        SCOPED_TRACE(forLinks ? "read for links" : "asked for");
        CFakeClient client;
        client.body = body;
        CTempFolder dir;
        CLinkItem request = Request(dir / "links.html");
        request.SetString(LI_CONTENT_ENCODING, "gzip");
        if (forLinks)
            request.SetFlag(LI_FLAG_READ_FOR_LINKS);
        EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), kResultOk);
        const std::string kept = ReadWhole(dir / "links.html");
        EXPECT_EQ(int64_t(kept.size()), forLinks ? kMaxReadForLinksSize : int64_t(text.size()));
        EXPECT_TRUE(text.compare(0, kept.size(), kept) == 0);
        EXPECT_EQ(Size(request, LI_SIZE), int64_t(kept.size()));
        EXPECT_EQ(FilesBelow(dir.Path()), std::set<std::string>{"links.html"});
    }
}

TEST(ProtocolClient, InflatedFileThatCannotBeWrittenFails)
{
    CTempFolder dir;
    const std::string path = dir / "big.txt";
    const std::string big(4 << 20, 'a');
    CFakeClient client;
    client.body = Compress(big, kGzip); // a few kilobytes
    CLinkItem request = Request(path);
    request.SetString(LI_CONTENT_ENCODING, "gzip");
    CCapturedLog log;
    int result;
    {
        CFileSizeLimit limit(1 << 20);
        result = client.DownloadToFile(request, log.Get(), nullptr);
    }
    EXPECT_EQ(result, kResultWriteError);
    EXPECT_TRUE(FilesBelow(dir.Path()).empty());
    EXPECT_TRUE(log.Contains("E:\tCannot write file \"" + InflatingPath(path) + "\".\r\n"));
}

TEST(ProtocolClient, BodyLeftInTheBufferThatCannotBeWrittenFails)
{
    // The fake's write is taken into the file's buffer; the disk refuses it
    // only when the file is closed, after the protocol reported success.
    CTempFolder dir;
    const std::string path = dir / "file.bin";
    CFakeClient client;
    client.body = std::string(10000, 'b');
    CLinkItem request = Request(path);
    CRecordingMeter meter;
    CCapturedLog log;
    int result;
    {
        CFileSizeLimit limit(4000);
        result = client.DownloadToFile(request, log.Get(), &meter);
    }
    EXPECT_EQ(result, kResultWriteError);
    EXPECT_NE(GetFileSize64(path), 10000);
    EXPECT_EQ(meter.calls.size(), 1u);
    EXPECT_TRUE(log.Contains("E:\tCannot write file \"" + path + "\".\r\n"));
}

TEST(ProtocolClient, NeverDeletesAFolderThatHoldsAnything)
{
    CTempFolder dir;
    const std::string path = dir / "name";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    WriteWhole(path + "/keep.txt", "mine");
    CFakeClient client;
    client.body = "body";
    CLinkItem request = Request(path);
    CCapturedLog log;
    EXPECT_EQ(client.DownloadToFile(request, log.Get(), nullptr), kResultAccessDenied);
    EXPECT_EQ(client.downloads, 0);
    EXPECT_EQ(ReadWhole(path + "/keep.txt"), "mine");
    EXPECT_TRUE(log.Contains("E:\tCannot overwrite local directory, remove it first.\r\n"));

    // A link to an empty folder is no folder of ours to remove either.
    const std::string empty = dir / "empty";
    const std::string link = dir / "link";
    ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(empty.c_str(), link.c_str()), 0);
    EXPECT_EQ(ClearFolderInTheWay(dir.Path(), link, nullptr), kResultAccessDenied);
    EXPECT_TRUE(DirectoryExists(empty));
    EXPECT_TRUE(Exists(link));
}

TEST(ProtocolClient, EmptyFolderInTheWayMakesRoom)
{
    CTempFolder dir;
    const std::string path = dir / "name";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    CFakeClient client;
    client.body = "body";
    CLinkItem request = Request(path);
    CCapturedLog log;
    EXPECT_EQ(client.DownloadToFile(request, log.Get(), nullptr), kResultOk);
    EXPECT_EQ(ReadWhole(path), "body");
    EXPECT_TRUE(log.Contains("S:\tRemoving dir \"" + path + "\".\r\n"));
}

TEST(ProtocolClient, EnsureLocalDir)
{
    CTempFolder dir;
    WriteWhole(dir / "plain", "a file");
    const struct
    {
        const char* name;
        std::string path;
        int expected;
        std::string line; // empty: nothing logged
    } cases[] = {
        {"bare name", "file.txt", kResultInvalidParameter, "E:\tInvalid name file.txt.\r\n"},
        {"empty", "", kResultInvalidParameter, "E:\tInvalid name .\r\n"},
        {"existing folder", dir / "file.txt", kResultOk, ""},
        {"right below the root", "/file.txt", kResultOk, ""},
        {"missing folders", dir / "a/b/c/file.txt", kResultOk,
         "S:\tCreating new local dir " + dir.Path() + "/a/b/c.\r\n"},
        // A page saved where pages below it need a folder: it becomes the
        // folder's page, and both are kept.
        {"a file in the way", dir / "plain/sub/file.txt", kResultOk,
         "S:\tFile " + dir.Path() + "/plain moved to " + dir.Path() + "/plain/index.html: a folder is needed at its name.\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeClient client;
        CCapturedLog log;
                const std::string root = c.path.starts_with(dir.Path()) ? dir.Path() : c.path.starts_with("/") ? "/" : "";
        EXPECT_EQ(client.EnsureLocalDir(root, c.path, log.Get(), nullptr), c.expected);
        if (c.line.empty())
        {
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        }
    }
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    EXPECT_EQ(ReadWhole(dir / "plain/index.html"), "a file");
    EXPECT_TRUE(DirectoryExists(dir / "plain/sub"));
}

TEST(ProtocolClient, LocalFileInfo)
{
    CTempFolder dir;
    const std::string path = dir / "page.html";
    WriteWhole(path, "hello");
    CFakeClient client;
    CLinkItem request = Request(path);
    request.SetString(LI_POST_CONTENT_TYPE, "application/json");
    CCapturedLog log;
    ASSERT_EQ(client.GetLocalFileInfo(request, log.Get()), kResultOk);
    EXPECT_EQ(Size(request, LI_LOCAL_SIZE), 5);
    int kind = -1;
    request.GetInt(LI_LOCAL_RESOURCE_TYPE, kind);
    EXPECT_EQ(kind, 3); // HTML
    std::string time;
    request.GetString(LI_LOCAL_TIME, time);
    int64_t size = 0;
    COleDateTime modified;
    uint32_t attributes = 0;
    ASSERT_TRUE(GetFileInfo(path, size, modified, attributes));
    EXPECT_EQ(time, modified.Format("%m/%d/%Y %H:%M:%S"));
    EXPECT_EQ(log.Text(), "S:\tFile: \"" + path + "\", size: 5, modified: " + time + ".\r\n");
    // The content type of a POST body is the request's, not the local file's.
    std::string postType;
    request.GetString(LI_POST_CONTENT_TYPE, postType);
    EXPECT_EQ(postType, "application/json");

    CLinkItem folder = Request(dir.Path());
    ASSERT_EQ(client.GetLocalFileInfo(folder, nullptr), kResultOk);
    folder.GetInt(LI_LOCAL_RESOURCE_TYPE, kind);
    EXPECT_EQ(kind, 10); // LOCALFOLDER
}

TEST(ProtocolClient, MissingLocalFile)
{
    CTempFolder dir;
    const std::string path = dir / "gone.html";
    const struct
    {
        int operation;
        bool logged;
    } cases[] = {{0, true}, {1, false}, {2, true}, {6, false}, {8, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        CFakeClient client;
        CLinkItem request = Request(path);
        request.SetInt(LI_OPERATION, c.operation);
        // What an earlier look found must not make the gone file look present.
        request.SetInt64(LI_LOCAL_SIZE, 5);
        request.SetInt(LI_LOCAL_RESOURCE_TYPE, 3);
        request.SetString(LI_LOCAL_TIME, "01/02/2020 03:04:05");
        CCapturedLog log;
        EXPECT_EQ(client.GetLocalFileInfo(request, log.Get()), kResultNotFound);
        EXPECT_EQ(log.Text(), c.logged ? "E:\tFile not found \"" + path + "\".\r\n" : "");
        EXPECT_FALSE(request.Has(LI_LOCAL_SIZE));
        EXPECT_FALSE(request.Has(LI_LOCAL_RESOURCE_TYPE));
        EXPECT_FALSE(request.Has(LI_LOCAL_TIME));
    }
}

// Waits until the queue holds a question for the UI, and copies it.
bool WaitForPrompt(CPromptRequestQueue& queue, CPromptRequest& request)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (queue.GetPending(request))
            return true;
        std::this_thread::yield();
    }
    return false;
}

TEST(ProtocolClient, PromptAnswered)
{
    // Time-out and notice period far beyond the test's bound: only the
    // answer can end the wait in time.
    CPromptRequestQueue queue(60s, 60s);
    queue.SetRunning(true);
    CFakeClient client;
    client.SetServices({.m_prompts = &queue});
    CCapturedLog log;
    std::string user = "guest";
    std::string password;
    auto prompt =
        std::async(std::launch::async, [&]
                   { return client.PromptCredentials("http://example.org/", user, password, log.Get()); });
    CPromptRequest request;
    ASSERT_TRUE(WaitForPrompt(queue, request));
    EXPECT_EQ(request.m_prompt, "http://example.org/");
    EXPECT_EQ(request.m_user, "guest");
    request.m_user = "bob";
    request.m_password = "secret";
    ASSERT_EQ(queue.Answer(request), 1);
    ASSERT_EQ(prompt.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(prompt.get(), kResultOk);
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(log.Text(), "S:\tNeed user/pass - prompting...\r\n"
                          "S:\tPrompt complete: user:bob, pass:****.\r\n");
}

TEST(ProtocolClient, AbortCancelsAWaitingPromptAtOnce)
{
    CPromptRequestQueue queue(60s, 60s);
    queue.SetRunning(true);
    CFakeClient client;
    client.SetServices({.m_prompts = &queue});
    CCapturedLog log;
    std::string user;
    std::string password;
    auto prompt =
        std::async(std::launch::async,
                   [&] { return client.PromptCredentials("ftp://example.org/", user, password, log.Get()); });
    CPromptRequest request;
    ASSERT_TRUE(WaitForPrompt(queue, request));
    client.Abort();
    ASSERT_EQ(prompt.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(prompt.get(), kResultStopped);
    EXPECT_TRUE(log.Contains("S:\tPrompt canceled.\r\n"));
    EXPECT_EQ(queue.GetPending(request), 0);
    // The user's late answer finds nothing.
    EXPECT_EQ(queue.Answer(request), 0);
}

// A refused login that nobody can answer is a refused login, not a stop:
// "stopped" would tell the user that somebody stopped the job.
TEST(ProtocolClient, PromptWithNobodyToAnswerEndsAsAccessDenied)
{
    const struct
    {
        const char* name;
        bool running;
        CPromptRequestQueue::OwnerCallback owner;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {"queue not running", false, nullptr, 60s},
        {"owner says nobody can answer", true, [](int) { return 0; }, 60s},
        {"nobody answers in time", true, nullptr, 1ms},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPromptRequestQueue queue(c.timeout, c.timeout);
        queue.SetRunning(c.running);
        if (c.owner)
            queue.SetOwner(c.owner, 0);
        CFakeClient client;
        client.SetServices({.m_prompts = &queue});
        CCapturedLog log;
        std::string user = "bob";
        std::string password;
        auto prompt =
            std::async(std::launch::async, [&]
                       { return client.PromptCredentials("ftp://example.org/", user, password, log.Get()); });
        ASSERT_EQ(prompt.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(prompt.get(), kResultRemoteAccessDenied);
        EXPECT_TRUE(log.Contains("S:\tPrompt canceled.\r\n"));
    }
}

TEST(ProtocolClient, AbortedClientDoesNotPrompt)
{
    CPromptRequestQueue queue(60s, 60s);
    queue.SetRunning(true);
    CFakeClient client;
    client.SetServices({.m_prompts = &queue});
    client.SetAborted(1);
    std::string user;
    std::string password;
    auto prompt =
        std::async(std::launch::async,
                   [&] { return client.PromptCredentials("ftp://example.org/", user, password, nullptr); });
    ASSERT_EQ(prompt.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(prompt.get(), kResultStopped);
}

TEST(ProtocolClient, FlagsAndTexts)
{
    CFakeClient first;
    CFakeClient second;
    EXPECT_EQ(second.GetInstanceNumber(), first.GetInstanceNumber() + 1);
    EXPECT_EQ(first.SetConnected(1), 0);
    EXPECT_TRUE(first.IsConnected());
    EXPECT_EQ(first.SetAborted(1), 0);
    EXPECT_EQ(first.SetAborted(0), 1);
    EXPECT_FALSE(first.IsAborted());
    first.Touch();
    EXPECT_EQ(first.GetIdleSeconds(), 0);
    first.SetLogin("user", "pw");
    EXPECT_EQ(first.GetUserName(), "user");
    EXPECT_EQ(first.GetPassword(), "pw");
}
} // namespace

// A page read for its links, written whole from the file's start, keeps its
// body in memory as the file holds it, with the file's date; a download
// asked for, a resumed one, a compressed one and a failed one keep none
// (their readers read the file).
TEST(ProtocolClient, APageReadForLinksKeepsItsBodyAsTheFileHoldsIt)
{
    const std::string page = Page();
    const struct
    {
        const char* name;
        bool forLinks;
        const char* earlier; // already in the file ("": no file)
        bool compressed;
        int result;
        bool kept;
    } cases[] = {
        {"read for links", true, "", false, kResultOk, true},
        {"asked for", false, "", false, kResultOk, false},
        {"continued", true, "<html>", false, kResultOk, false},
        {"compressed", true, "", true, kResultOk, false},
        {"failed", true, "", false, kResultTimeout, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder dir;
        const std::string path = dir / "page.html";
        if (*c.earlier)
            WriteWhole(path, c.earlier);
        CFakeClient client;
        client.body = c.compressed ? Compress(page, kGzip) : page;
        client.downloadResult = c.result;
        CLinkItem request = Request(path);
        request.SetString(LI_TIME, "01/02/2020 03:04:05");
        if (c.compressed)
            request.SetString(LI_CONTENT_ENCODING, "gzip");
        if (c.forLinks)
            request.SetFlag(LI_FLAG_READ_FOR_LINKS);
        EXPECT_EQ(client.DownloadToFile(request, nullptr, nullptr), c.result);
        const std::unique_ptr<CPageBody> body = client.TakeKeptBody();
        ASSERT_EQ(body != nullptr, c.kept);
        EXPECT_EQ(client.TakeKeptBody(), nullptr); // taken once
        if (!body)
            continue;
        EXPECT_TRUE(body->Bytes() == ReadWhole(path));
        struct stat status{};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(body->GetModified(), status.st_mtime);
        EXPECT_EQ(COleDateTime::FromTimeT(body->GetModified(), true).Format("%m/%d/%Y %H:%M:%S"),
                  "01/02/2020 03:04:05");
    }
}
