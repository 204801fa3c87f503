#include "transfer/client/DownloadFileSink.h"

#include "transfer/client/DownloadInflation.h"
#include "transfer/client/DownloadVersion.h"
#include "transfer/client/PageBody.h"

#include "foundation/files/ConfinedFolder.h"

#include <utility>

CDownloadFileSink::CDownloadFileSink(CBufferedFile& file, std::string path, const CLinkItem& response,
                                     bool replace)
    : m_file(file), m_path(std::move(path)), m_response(response), m_replace(replace)
{
}

CDownloadFileSink::~CDownloadFileSink()
{
    if (m_file.GetWriteOutObserver() != this)
        return;
    m_file.SetWriteOutObserver(nullptr);
    BeforeWriteOut();
}

int32_t CDownloadFileSink::Read(void*, int32_t)
{
    return -1;
}

int32_t CDownloadFileSink::Write(const void* bytes, int32_t count)
{
    if (!m_begun && !Begin())
        return -1;
    const int32_t written = m_file.Write(bytes, count);
    if (m_kept && (m_compressed || written != count || !m_kept->Append(bytes, static_cast<size_t>(count))))
        m_kept.reset();
    return written;
}

void CDownloadFileSink::KeepBody()
{
    m_kept = std::make_unique<CPageBody>();
}

std::unique_ptr<CPageBody> CDownloadFileSink::TakeBody()
{
    return std::move(m_kept);
}

int64_t CDownloadFileSink::Tell()
{
    return m_file.Tell();
}

int64_t CDownloadFileSink::Seek(int64_t offset, int origin)
{
    if (offset != 0 || origin != 0)
        return -1;
    m_replace = true;
    if (m_kept)
        m_kept->Clear();
    if (m_begun)
    {
        m_begun = false;
        if (!Begin())
            return -1;
    }
    return 0;
}

bool CDownloadFileSink::Finish()
{
    return m_begun || Begin();
}

bool CDownloadFileSink::Begin()
{
    if (m_failed)
        return false;
    if (MustInflateDownload(m_response))
    {
        // Made afresh: a file an earlier run left there goes (a link itself,
        // never what it points to). The hidden file needs no record: it is
        // never continued.
        m_file.SetWriteOutObserver(nullptr);
        const std::string received = ReceivedBodyPath(m_path);
        (void)RemoveFileBelow(m_file.GetFile().GetRoot(), received);
        if (!m_file.Open(received, CBufferedFile::modeCreateNew))
        {
            m_failed = true;
            return false;
        }
        m_compressed = true;
        m_begun = true;
        return true;
    }
    // Each step leaves a record that is true should the program die after
    // it: old bytes are marked a partial of no known version (never
    // continued, never kept as finished) before the file is emptied, and
    // the new version is recorded only on the emptied file.
    if (m_replace)
    {
        // Bytes still buffered go out under the mark below, never under a
        // record of the new version.
        m_file.SetWriteOutObserver(nullptr);
        SDownloadVersion unknown;
        unknown.m_coding = kUnknownCoding;
        (void)WriteDownloadVersion(m_file.GetFile().GetRoot(), m_path, unknown);
        if (!m_file.Open(m_path, CBufferedFile::modeWrite, 0))
        {
            m_failed = true;
            return false;
        }
        m_replace = false;
    }
    // The partial record waits until the first bytes are written out: a
    // body that is whole by then goes without it.
    m_file.SetWriteOutObserver(this);
    m_begun = true;
    return true;
}

void CDownloadFileSink::BeforeWriteOut()
{
    SDownloadVersion version = DownloadVersionOf(m_response);
    version.m_partial = true;
    (void)WriteDownloadVersion(m_file.GetFile().GetDescriptor(), version);
}

void CDownloadFileSink::Complete()
{
    m_file.SetWriteOutObserver(nullptr);
}
