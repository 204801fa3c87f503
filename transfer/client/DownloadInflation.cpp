#include "transfer/client/DownloadInflation.h"

#include "foundation/files/BufferedFile.h"
#include "foundation/files/ConfinedFolder.h"
#include "foundation/files/FileSystem.h"
#include "foundation/links/LinkItem.h"
#include "platform/core/Text.h"
#include "transfer/base/OptionalLog.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/client/ProtocolClient.h"

#include <algorithm>

namespace
{

// The reader results (GzipReader.h) that are not transfer results as they
// stand.
constexpr int kReaderSinkFailed = 102;
constexpr int kReaderCannotRead = 108;
constexpr int kReaderBadData = 111;

// The reader's result as the transfer's, with its log line.
int TransferResultOf(int readerResult, const CTransferGzipSink& sink, const std::string& tempPath,
                     ITransferLog* log)
{
    switch (readerResult)
    {
    case kResultOk:
    case kResultStopped:
        return readerResult;
    case kReaderSinkFailed:
        if (sink.CapExceeded())
        {
            LogMessage(log, kLogError, kMessageProtocolError,
                       "compressed body inflates beyond any sound size");
            return kResultProtocolError;
        }
        if (sink.OpenFailed())
        {
            LogMessage(log, kLogError, kMessageCannotOpenFile, tempPath.c_str());
            return sink.GetError() ? sink.GetError() : kResultInvalidParameter;
        }
        LogFormat(log, kLogError, "Cannot write file \"%s\".", tempPath.c_str());
        return sink.GetError() ? sink.GetError() : kResultWriteError;
    case kReaderCannotRead:
        return kResultAccessDenied;
    case kReaderBadData:
    default:
        LogMessage(log, kLogError, kMessageProtocolError, "compressed body is damaged or truncated");
        return kResultProtocolError;
    }
}

// A hidden name beside path: "<folder>/.<name><suffix>".
std::string HiddenBeside(const std::string& path, const char* suffix)
{
    const size_t slash = path.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameAt) + "." + path.substr(nameAt) + suffix;
}
} // namespace

std::string ReceivedBodyPath(const std::string& path)
{
    return HiddenBeside(path, ".tw-part");
}

std::string InflatingPath(const std::string& path)
{
    return HiddenBeside(path, ".tw-inflate");
}

std::string NewFolderPath(const std::string& path)
{
    return HiddenBeside(path, ".tw-folder");
}

bool MustInflateDownload(const CLinkItem& request)
{
    std::string encoding;
    std::string contentType;
    request.GetString(LI_CONTENT_ENCODING, encoding);
    request.GetString(LI_CONTENT_TYPE, contentType);
    return MustInflateBody(encoding, contentType);
}

int WriteFailureCode(int fileError)
{
    return fileError == kResultDiskFull ? kResultDiskFull : kResultWriteError;
}

CTransferGzipSink::CTransferGzipSink(std::string root, std::string outputPath, const CProtocolClient& client,
                                     int64_t sizeCap)
    : m_root(std::move(root)), m_path(std::move(outputPath)), m_client(client), m_sizeCap(sizeCap)
{
}

CTransferGzipSink::~CTransferGzipSink()
{
    Finish();
}

bool CTransferGzipSink::Begin(const std::string&, uint32_t, uint32_t)
{
    m_file = std::make_unique<CBufferedFile>();
    // The temporary name is made afresh: a file an earlier run left there
    // goes (a symbolic link itself, never what it points to), and the open
    // fails rather than write through anything that appears there meanwhile.
    m_file->ConfineTo(m_root);
    (void)RemoveFileBelow(m_root, m_path);
    if (m_file->Open(m_path, CBufferedFile::modeCreateNew))
        return true;
    m_openFailed = true;
    m_error = m_file->GetLastError();
    m_file.reset();
    return false;
}

int32_t CTransferGzipSink::Write(const void* bytes, int32_t count)
{
    if (!m_file)
        return -1;
    int32_t take = count;
    if (m_keepLimit >= 0 && take >= m_keepLimit - m_written)
    {
        take = static_cast<int32_t>(m_keepLimit - m_written);
        m_full = true;
    }
    // The whole body's cap, and the ratio to what the data came from so
    // far: a bomb is stopped at the floor, not when it has filled the disk
    // up to its whole body's share.
    const int64_t soFar = std::max(kMinInflatedSizeCap, kMaxInflationRatio * m_compressedBytes);
    if (take > std::min(m_sizeCap, soFar) - m_written)
    {
        m_capExceeded = true;
        return -1;
    }
    m_written += take;
    const int32_t written = m_file->Write(bytes, take);
    if (written == take)
        return count;
    if (written != count && m_error == 0)
        m_error = WriteFailureCode(m_file->GetLastError());
    return written;
}

bool CTransferGzipSink::IsCancelled()
{
    return m_full || m_client.IsAborted();
}

bool CTransferGzipSink::Finish()
{
    if (!m_file)
        return true;
    const bool closed = m_file->Close();
    if (!closed && m_error == 0)
        m_error = WriteFailureCode(m_file->GetLastError());
    m_file.reset();
    return closed;
}

int InflateDownloadedFile(const CProtocolClient& client, const std::string& root, const std::string& path,
                          EContentCoding coding, ITransferLog* log, int64_t& length, int64_t keepLimit)
{
    LogFormat(log, kLogStatus, "Decompressing file %s.", path.c_str());
    const std::string received = ReceivedBodyPath(path);
    const std::string tempPath = InflatingPath(path);
    int result;
    {
        const int64_t receivedSize = GetFileSize64(received);
        const int64_t sizeCap =
            std::max(kMinInflatedSizeCap, kMaxInflationRatio * std::max<int64_t>(receivedSize, 0));
        CTransferGzipSink sink(root, tempPath, client, sizeCap);
        sink.KeepAtMost(keepLimit);
        int readerResult = InflateBodyFile(received, coding, sink);
        if (readerResult == kResultStopped && sink.IsFull())
            readerResult = kResultOk;
        // Bytes still buffered must reach the disk before the data counts
        // as inflated.
        if (!sink.Finish() && readerResult == kResultOk)
            readerResult = kReaderSinkFailed;
        result = TransferResultOf(readerResult, sink, tempPath, log);
    }
    // Compressed bytes are never continued: the body goes either way.
    (void)RemoveFileBelow(root, received);
    if (result != kResultOk)
    {
        if (FileExists(tempPath))
            (void)RemoveFileBelow(root, tempPath);
        return result;
    }
    length = GetFileSize64(tempPath);
    return kResultOk;
}
