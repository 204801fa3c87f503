// Downloads run again into the same folder, against nginx as it serves a
// site (gzip on, byte ranges, ETag and Last-Modified as nginx makes them):
// every file ends byte for byte as the server has it, a partial is
// continued only with the bytes of its own version, and a finished file is
// fetched again only when it changed.

#include "transfer/jobs/TransferJob.h"

#include "foundation/files/ConfinedFolder.h"
#include "foundation/files/FileSystem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLogInterface.h"
#include "transfer/base/TransferProgress.h"
#include "transfer/client/DownloadVersion.h"
#include "transfer/http/HttpClient.h"
#include "transfer/jobs/SiteConnectionMap.h"

#include "tests/servers/NginxServer.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <iterator>
#include <set>
#include <string>

namespace
{

// Text that compresses to about half its size, so a gzip body is long
// enough to be stopped in the middle.
std::string Text(size_t size, unsigned seed)
{
    std::string text;
    unsigned state = seed;
    while (text.size() < size)
    {
        state = state * 1103515245u + 12345u;
        text += "word" + std::to_string((state >> 8) % 100000) + ((state >> 4) % 7 == 0 ? "\n" : " ");
    }
    text.resize(size);
    return text;
}

// Stops the client as soon as the first body bytes arrived: a Stop in the
// middle of a download.
class CStopOnFirstBytes : public ITransferProgress
{
public:
    explicit CStopOnFirstBytes(CProtocolClient& client) : m_client(client) {}
    void Begin(int64_t, int64_t) override {}
    void SetValues(int64_t, int64_t) override {}
    void SetTotal(int64_t) override {}
    void Advance(int64_t) override { m_client.Abort(); }

private:
    CProtocolClient& m_client;
};

class DownloadUpdateInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.SetInt(SETTING_LOGS_MAX_LOG_LINES, 2000);
        settings.SetInt(SETTING_CONNECTIONS_TRANSFER_RETRIES, 0);
        settings.SetInt(SETTING_HTTP_VERSION, 1); // HTTP/1.1, the program's default
        CNginxServer::Options options;
        options.m_httpConfig = "    gzip on;\n    gzip_types text/plain;\n    gzip_min_length 1;\n";
        ASSERT_TRUE(nginx.Start(options));
    }

    std::string Url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(nginx.HttpPort()) + "/" + name;
    }

    // A download job as the link checker makes it (binary resume), run as
    // the transfer manager runs it, into local (folder / name when empty).
    // The job's log text.
    std::string RunJob(const std::string& name, int expectedResult = kResultOk, const std::string& local = {})
    {
        CSiteConnectionMap pool(nullptr, CTransferServices{.m_settings = &settings});
        CTransferJob job;
        EXPECT_TRUE(job.SetUrl(Url(name).c_str(), true));
        job.SetString(LI_LOCAL_FILE, (local.empty() ? folder / name : local).c_str());
        job.SetOperationAndFlags(LI_OP_DOWNLOAD, 1 << LI_FLAG_BINARY_RESUME);
        const int logId = GetLogManager().CreateLog();
        job.SetInt(LI_LOG_ID, logId);
        EXPECT_EQ(pool.Acquire(job), kResultOk);
        job.Run(settings);
        pool.Release(job);
        m_time.clear();
        (void)job.GetString(LI_TIME, m_time);
        ITransferLog* log = GetLogManager().GetLog(logId);
        std::string text;
        log->GetText(text);
        log->Release();
        EXPECT_EQ(job.GetStatus().m_result, expectedResult) << text;
        return text;
    }

    // A fresh download of name stopped after its first body bytes.
    void StopInTheMiddle(const std::string& name)
    {
        DeleteFileForce(folder / name);
        CHttpClient client(1);
        client.SetServices(CTransferServices{.m_settings = &settings});
        CLinkItem request;
        ASSERT_TRUE(request.SetUrl(Url(name).c_str(), true));
        request.LoadOptionsFrom(settings);
        request.SetString(LI_LOCAL_FILE, (folder / name).c_str());
        request.SetOperationAndFlags(LI_OP_DOWNLOAD, 1 << LI_FLAG_BINARY_RESUME);
        CStopOnFirstBytes stop(client);
        ASSERT_EQ(client.Connect(request, nullptr), kResultOk);
        ASSERT_EQ(client.DownloadToFile(request, nullptr, &stop), kResultStopped);
    }

    // Changes a served file and gives it another modification time, as an
    // edit a while later would.
    void Serve(const std::string& name, const std::string& content, time_t modified)
    {
        ASSERT_TRUE(nginx.WriteDocument(name, content));
        const utimbuf times{modified, modified};
        ASSERT_EQ(::utime((nginx.DocumentRoot() + "/" + name).c_str(), &times), 0);
    }

    size_t Count(const std::string& text, const std::string& what) const
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    CNginxServer nginx;
    CTempFolder folder;
    CPropertySet settings;
    std::string m_time; // the file's date as the last job gave it (LI_TIME)
};

// A compressed body stopped in the middle is no head of the file: the next
// run does not ask for "the rest" and append plain bytes to gzip bytes.
TEST_F(DownloadUpdateInterop, StoppedGzipDownloadIsNeverContinued)
{
    const std::string text = Text(3 << 20, 1);
    Serve("app.txt", text, 1700000000);
    StopInTheMiddle("app.txt");
    EXPECT_FALSE(FileExists(folder / "app.txt")) << "compressed bytes left under the file's name";

    RunJob("app.txt");
    EXPECT_TRUE(ReadWhole(folder / "app.txt") == text);
    EXPECT_EQ(Count(nginx.AccessLogOf(3), "\"GET /app.txt HTTP/1.1\" 200"), 2u) << nginx.AccessLog();
}

// An update of a file served compressed, stopped in the middle, keeps the
// old copy whole, and leaves nothing beside it; the next run takes the new
// version.
TEST_F(DownloadUpdateInterop, StoppedUpdateOfACompressedFileKeepsTheOldCopy)
{
    const std::string before = Text(3 << 20, 6);
    Serve("big.txt", before, 1700000000);
    RunJob("big.txt");
    ASSERT_TRUE(ReadWhole(folder / "big.txt") == before);
    const std::string after = Text(3 << 20, 7);
    Serve("big.txt", after, 1700000100);

    // The request an update run makes for a finished copy.
    SDownloadVersion version;
    ASSERT_TRUE(ReadDownloadVersion(folder / "big.txt", version));
    CHttpClient client(1);
    client.SetServices(CTransferServices{.m_settings = &settings});
    CLinkItem request;
    ASSERT_TRUE(request.SetUrl(Url("big.txt").c_str(), true));
    request.LoadOptionsFrom(settings);
    request.SetString(LI_LOCAL_FILE, (folder / "big.txt").c_str());
    request.SetString(LI_IF_NONE_MATCH, version.m_etag.c_str());
    request.SetString(LI_IF_MODIFIED_SINCE, version.m_lastModified.c_str());
    CStopOnFirstBytes stop(client);
    ASSERT_EQ(client.Connect(request, nullptr), kResultOk);
    ASSERT_EQ(client.DownloadToFile(request, nullptr, &stop), kResultStopped);
    EXPECT_TRUE(ReadWhole(folder / "big.txt") == before);
    EXPECT_EQ(FilesBelow(folder.Path()), std::set<std::string>{"big.txt"});

    RunJob("big.txt");
    EXPECT_TRUE(ReadWhole(folder / "big.txt") == after);
    EXPECT_EQ(FilesBelow(folder.Path()), std::set<std::string>{"big.txt"});
}

// A partial of one version is never continued with the bytes of another:
// the file grew and changed on the server between the two runs.
TEST_F(DownloadUpdateInterop, PartialOfAnOlderVersionStartsAgain)
{
    const std::string before = Text(2 << 20, 2) + std::string(1, '\0'); // binary: served plain
    Serve("data.bin", before, 1700000000);
    StopInTheMiddle("data.bin");
    ASSERT_TRUE(FileExists(folder / "data.bin"));
    SDownloadVersion version;
    ASSERT_TRUE(ReadDownloadVersion(folder / "data.bin", version));
    EXPECT_TRUE(version.m_partial);
    EXPECT_FALSE(version.m_etag.empty());

    std::string after = before;
    after.replace(1000, 100, std::string(100, 'X'));
    after += std::string(100, 'Y');
    Serve("data.bin", after, 1700000100);
    const std::string log = RunJob("data.bin");
    EXPECT_NE(log.find("Overwrite condition: E-Tag changed."), std::string::npos) << log;
    EXPECT_TRUE(ReadWhole(folder / "data.bin") == after);
    EXPECT_EQ(Count(nginx.AccessLogOf(3), " 206 "), 0u) << nginx.AccessLog();
}

// Between the look at the file and the request for its rest, the file
// changed: If-Range makes the server send it whole, and the whole is
// taken from the start.
TEST_F(DownloadUpdateInterop, ResumeAnsweredWholeByIfRangeTakesTheNewFile)
{
    const std::string before = Text(1 << 20, 3) + std::string(1, '\0');
    Serve("race.bin", before, 1700000000);
    StopInTheMiddle("race.bin");
    SDownloadVersion version;
    ASSERT_TRUE(ReadDownloadVersion(folder / "race.bin", version));
    const std::string after = Text(1 << 20, 4) + std::string(1, '\0');
    Serve("race.bin", after, 1700000100);

    CHttpClient client(1);
    client.SetServices(CTransferServices{.m_settings = &settings});
    CLinkItem request;
    ASSERT_TRUE(request.SetUrl(Url("race.bin").c_str(), true));
    request.LoadOptionsFrom(settings);
    request.SetString(LI_LOCAL_FILE, (folder / "race.bin").c_str());
    request.SetString(LI_IF_RANGE, version.m_etag.c_str());
    ASSERT_EQ(client.Connect(request, nullptr), kResultOk);
    ASSERT_EQ(client.DownloadToFile(request, nullptr, nullptr), kResultOk);
    EXPECT_TRUE(ReadWhole(folder / "race.bin") == after);

    // The same version goes on where it stopped.
    StopInTheMiddle("race.bin");
    const std::string log = RunJob("race.bin");
    EXPECT_NE(log.find("Binary transfer resumed: local size is smaller, option: resume."), std::string::npos)
        << log;
    EXPECT_TRUE(ReadWhole(folder / "race.bin") == after);
    EXPECT_EQ(Count(nginx.AccessLogOf(5), " 206 "), 1u) << nginx.AccessLog();
}

// An octet-stream file is binary data: a resume continues it and never
// switches it to ASCII or deletes what it could continue.
TEST_F(DownloadUpdateInterop, OctetStreamIsResumedAsBinary)
{
    const std::string data = Text(2 << 20, 5) + std::string(1, '\0');
    Serve("archive.bin", data, 1700000000);
    StopInTheMiddle("archive.bin");
    const int64_t partial = GetFileSize64(folder / "archive.bin");
    ASSERT_GT(partial, 0);
    const std::string log = RunJob("archive.bin");
    EXPECT_EQ(log.find("File type updated to ASCII."), std::string::npos) << log;
    EXPECT_EQ(log.find("Overwrite condition"), std::string::npos) << log;
    EXPECT_TRUE(ReadWhole(folder / "archive.bin") == data);
    EXPECT_NE(nginx.AccessLogOf(3).find("\"GET /archive.bin HTTP/1.1\" 206"), std::string::npos)
        << nginx.AccessLog();
}

// A site copied again after three files changed (one grew, one kept its
// size, one compressed text): only those three are fetched; the others are
// answered "not modified" and kept. A finished file is never "resumed".
TEST_F(DownloadUpdateInterop, RunAgainFetchesOnlyWhatChanged)
{
    const char* names[] = {"same.bin", "grown.bin", "resized.bin", "page.txt", "kept.txt"};
    std::string contents[5];
    for (int i = 0; i < 5; ++i)
    {
        contents[i] = Text(20000 + 1000 * i, 10 + i) + (i < 3 ? std::string(1, '\0') : "");
        Serve(names[i], contents[i], 1700000000);
    }
    std::map<std::string, std::string> times;
    for (const char* name : names)
    {
        RunJob(name);
        times[name] = m_time;
        EXPECT_FALSE(m_time.empty()) << name;
    }
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(ReadWhole(folder / names[i]) == contents[i]) << names[i];
    }

    contents[1] += std::string(100, 'Y');               // grew
    contents[1].replace(100, 100, std::string(100, 'X')); // and changed
    contents[2].replace(100, 100, std::string(100, 'Z')); // same size
    contents[3].replace(100, 100, std::string(100, 'W')); // served compressed
    for (int i = 1; i < 4; ++i)
        Serve(names[i], contents[i], 1700000100);
    for (const char* name : names)
    {
        RunJob(name);
        // A file answered "not modified" has the date of the copy kept.
        if (name == std::string("same.bin") || name == std::string("kept.txt"))
            EXPECT_EQ(m_time, times[name]) << name;
        else
            EXPECT_NE(m_time, times[name]) << name;
    }
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(ReadWhole(folder / names[i]) == contents[i]) << names[i];
    }
    // The compressed texts leave no compressed twin beside them.
    EXPECT_EQ(FilesBelow(folder.Path()), std::set<std::string>(std::begin(names), std::end(names)));
    const std::string access = nginx.AccessLogOf(10);
    EXPECT_EQ(Count(access, "\"GET /same.bin HTTP/1.1\" 304"), 1u) << access;
    EXPECT_EQ(Count(access, "\"GET /kept.txt HTTP/1.1\" 304"), 1u) << access;
    EXPECT_EQ(Count(access, " 200 "), 8u) << access;
    EXPECT_EQ(Count(access, " 206 "), 0u) << access;
    EXPECT_EQ(Count(access, "HEAD "), 0u) << access;
}

namespace
{
// The walk hook's swap (SetConfinedWalkHook): the walks that reach the
// folder g_swapFolder count down g_swapWalks, and the last of them finds it
// renamed aside and a link to g_swapTarget in its place.
std::string g_swapFolder;
std::string g_swapTarget;
int g_swapWalks = 0;

void SwapFolderForLink(const std::string& reached, const std::string& next)
{
    if (g_swapFolder.empty() || reached + "/" + next != g_swapFolder || --g_swapWalks > 0)
        return;
    (void)::rename(g_swapFolder.c_str(), (g_swapFolder + ".aside").c_str());
    (void)::symlink(g_swapTarget.c_str(), g_swapFolder.c_str());
    g_swapFolder.clear();
}
} // namespace

// The site's folder below the download folder (or the cache folder) is a
// link to a folder elsewhere that holds a file of the same name, made
// before the job ran or after it looked (right before the download opens
// its file), or the file's own name is a link to that file: the download is
// refused, says why, and the file outside stays as it was (a link at the
// name stays too).
TEST_F(DownloadUpdateInterop, ALinkedFolderBelowTheDownloadFolderIsNotFollowed)
{
    Serve("index.html", "the site's page", 1700000000);
    for (int id : {SETTING_MISC_DOWNLOAD_FOLDER, SETTING_MISC_CACHE_FOLDER})
    {
        for (const char* when : {"before the job", "after the look", "at the name"})
        {
            SCOPED_TRACE(std::to_string(id) + " " + when);
            const bool afterTheLook = std::string(when) == "after the look";
            const bool atTheName = std::string(when) == "at the name";
            CTempFolder outside;
            WriteWhole(outside / "index.html", "kept outside");
            CTempFolder root;
            settings.SetString(id, root.Path().c_str());
            ASSERT_EQ(::mkdir((root / "http").c_str(), 0755), 0);
            const std::string site = root / ("http/127.0.0.1 " + std::to_string(nginx.HttpPort()));
            if (afterTheLook)
            {
                // The job's look is the first walk to the site's folder,
                // the open of the file the second.
                ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
                g_swapFolder = site;
                g_swapTarget = outside.Path();
                g_swapWalks = 2;
                SetConfinedWalkHook(SwapFolderForLink);
            }
            else if (atTheName)
            {
                ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
                ASSERT_EQ(::symlink((outside / "index.html").c_str(), (site + "/index.html").c_str()), 0);
            }
            else
            {
                ASSERT_EQ(::symlink(outside.Path().c_str(), site.c_str()), 0);
            }

            const std::string log = RunJob("index.html", kResultAccessDenied, site + "/index.html");
            SetConfinedWalkHook(nullptr);
            EXPECT_TRUE(g_swapFolder.empty()) << "the link was never swapped in";
            EXPECT_NE(log.find("local path leads through a symbolic link"), std::string::npos) << log;
            EXPECT_EQ(ReadWhole(outside / "index.html"), "kept outside");
            EXPECT_EQ(FilesBelow(outside.Path()), std::set<std::string>{"index.html"});
            if (atTheName)
            {
                struct stat status{};
                EXPECT_TRUE(::lstat((site + "/index.html").c_str(), &status) == 0 && S_ISLNK(status.st_mode));
            }
            settings.Remove(id);
        }
    }
}

// A job given no root of its own, whose file lies outside the download and
// cache folders: its root is the file's folder as far as it is reached
// without following a link. A folder on the way that is a link to another
// one is refused as below the download folder, whether the folders below it
// exist behind the link or not; without a link the file is written, its
// missing folders made.
TEST_F(DownloadUpdateInterop, AJobWithoutARootIsNotLedThroughALinkedFolder)
{
    Serve("index.html", "the site's page", 1700000000);
    for (const bool hostBehindTheLink : {false, true})
    {
        SCOPED_TRACE(hostBehindTheLink ? "the host's folder behind the link" : "an empty folder behind the link");
        CTempFolder outside;
        if (hostBehindTheLink)
        {
            ASSERT_EQ(::mkdir((outside / "host").c_str(), 0755), 0);
            WriteWhole(outside / "host/index.html", "kept outside");
        }
        CTempFolder mine;
        ASSERT_EQ(::mkdir((mine / "dl").c_str(), 0755), 0);
        ASSERT_EQ(::symlink(outside.Path().c_str(), (mine / "dl/http").c_str()), 0);

        const std::string log = RunJob("index.html", kResultAccessDenied, mine / "dl/http/host/index.html");
        EXPECT_NE(log.find("local path leads through a symbolic link"), std::string::npos) << log;
        if (hostBehindTheLink)
        {
            EXPECT_EQ(ReadWhole(outside / "host/index.html"), "kept outside");
            EXPECT_EQ(FilesBelow(outside.Path()), std::set<std::string>{"host/index.html"});
        }
        else
        {
            EXPECT_TRUE(FilesBelow(outside.Path()).empty());
        }
    }
    CTempFolder mine;
    RunJob("index.html", kResultOk, mine / "dl/http/host/index.html");
    EXPECT_EQ(ReadWhole(mine / "dl/http/host/index.html"), "the site's page");
}

} // namespace
