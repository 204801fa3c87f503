#pragma once
// CDownloadFileSink: the stream a download writes its body through into the
// local file (CProtocolClient::DownloadToFile). Before the first body byte
// reaches the file it records the file as a partial of the response's
// version (DownloadVersion.h), so a later run continues it only with the
// same version; a body that is whole before any of it was written out
// (Complete) needs no such record. It starts the file over, instead of
// appending, when the file is a finished copy being replaced (a conditional
// request answered with a new version) or when the server answers a resume
// with the whole file (Seek(0, 0) from the protocol client). A compressed
// body never reaches the file: it goes to the hidden file of
// ReceivedBodyPath (DownloadInflation.h), so whatever the file held (an
// older finished copy, a partial) stays until the inflated file replaces
// it.

#include "foundation/files/BufferedFile.h"
#include "foundation/text/StreamInterface.h"

#include <memory>
#include <string>

class CPageBody;

class CLinkItem;

class CDownloadFileSink : public StreamInterface, private IWriteOutObserver
{
public:
    // file: open for writing at path. replace: the file's bytes are an older
    // finished copy, emptied when the body begins (and kept when none comes).
    CDownloadFileSink(CBufferedFile& file, std::string path, const CLinkItem& response, bool replace);
    // A file still open with the partial record pending gets it now: bytes
    // written out after the sink is gone must not go without it.
    ~CDownloadFileSink() override;
    CDownloadFileSink(const CDownloadFileSink&) = delete;
    CDownloadFileSink& operator=(const CDownloadFileSink&) = delete;

    // Not a readable stream: -1.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* bytes, int32_t count) override;
    int64_t Tell() override;
    // Only Seek(0, 0), which starts the file over (0); anything else -1.
    int64_t Seek(int64_t offset, int origin) override;

    // For a body that ended without a byte: the file is then begun (emptied
    // when replaced, recorded) all the same. False when the file could not
    // be started over.
    bool Finish();
    // The body is whole and the caller marks the file complete as soon as
    // its bytes are written out: the partial record those bytes would wait
    // for is left out. (A small file then costs one record write instead of
    // two, each a system call on the file.)
    void Complete();
    // The body's bytes are kept in memory too, as they reach the file
    // (PageBody.h), unless it is compressed; a start over starts them over.
    void KeepBody();
    // What was kept (null when nothing was, or the body outgrew the limits).
    std::unique_ptr<CPageBody> TakeBody();
    // Whether the body began: the file holds the response's bytes.
    bool HasBegun() const { return m_begun; }
    // Whether the body began in the hidden file of a compressed body (the
    // stream's file is then that one).
    bool IsCompressed() const { return m_compressed; }

private:
    bool Begin();
    // Writes the partial record, right before the body's first bytes go to
    // the file.
    void BeforeWriteOut() override;

    CBufferedFile& m_file;
    const std::string m_path;
    const CLinkItem& m_response;
    bool m_replace;
    bool m_begun = false;
    bool m_compressed = false;
    bool m_failed = false;
    std::unique_ptr<CPageBody> m_kept;
};
