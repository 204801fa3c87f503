#pragma once
// Inflating a downloaded body that the server sent compressed
// ("Content-Encoding: gzip" or "deflate", as the requests advertise). The
// body is stored as received in a hidden file beside the local path
// (ReceivedBodyPath), inflated into another (InflatingPath), and only a
// complete, sound inflation takes the local path, in one rename; the
// received body then goes. Neither hidden name is a name of the copy, so a
// site's own "name.gz" keeps its place, and a copy holds no compressed twin
// of its files. A damaged or truncated body, a stop, or an inflated file
// that could not all be written fails and removes both hidden files: what
// stood at the local path (an older copy) stays as it was.

#include "foundation/files/GzipReader.h"
#include "transfer/http/ContentCoding.h"

#include <cstdint>
#include <memory>
#include <string>

class CBufferedFile;
class CLinkItem;
class CProtocolClient;
class ITransferLog;

// Whether the request's body must be inflated after the download, by its
// content encoding (property 609) and content type (property 600):
// MustInflateBody (ContentCoding.h).
bool MustInflateDownload(const CLinkItem& request);

// The result code of a write that could not store all its bytes, from the
// file's error code: 109 for a full disk, else 111.
int WriteFailureCode(int fileError);

// The sink that writes the inflated data into the temporary file. Its file
// is opened, emptied, by Begin; Write passes bytes on (-1 without a file,
// when the file refuses them, past sizeCap bytes in all, or past
// kMaxInflationRatio times the compressed bytes they came from and
// kMinInflatedSizeCap, TransferLimits.h); IsCancelled answers the client's
// abort flag.
class CTransferGzipSink : public IGunzipSink
{
public:
    // root: where the walk to outputPath starts (ConfinedFolder.h).
    CTransferGzipSink(std::string root, std::string outputPath, const CProtocolClient& client, int64_t sizeCap);
    // Closes the file when Finish was not called.
    ~CTransferGzipSink() override;
    CTransferGzipSink(const CTransferGzipSink&) = delete;
    CTransferGzipSink& operator=(const CTransferGzipSink&) = delete;

    bool Begin(const std::string& name, uint32_t modifiedTime, uint32_t size) override;
    int32_t Write(const void* bytes, int32_t count) override;
    bool IsCancelled() override;
    void NoteCompressedBytes(int64_t bytes) override { m_compressedBytes = bytes; }

    // Closes the file, writing out what is still buffered; false when that
    // failed (the failure is then recorded as by Write).
    bool Finish();
    // Whether Begin could not open the file.
    bool OpenFailed() const { return m_openFailed; }
    // Whether the data went past the size cap.
    bool CapExceeded() const { return m_capExceeded; }
    // Keeps the first limit bytes and then stops inflating (IsCancelled),
    // as far as the page's links are read; -1 (the default) keeps all.
    void KeepAtMost(int64_t limit) { m_keepLimit = limit; }
    // Whether inflating stopped at that limit.
    bool IsFull() const { return m_full; }
    // The result code of the first failure: the file's error code for an
    // open, WriteFailureCode for a write; 0 when none happened.
    int GetError() const { return m_error; }

private:
    const std::string m_root;
    const std::string m_path;
    const CProtocolClient& m_client;
    std::unique_ptr<CBufferedFile> m_file;
    const int64_t m_sizeCap;
    int64_t m_written = 0;
    int64_t m_compressedBytes = 0;
    bool m_openFailed = false;
    bool m_capExceeded = false;
    int64_t m_keepLimit = -1;
    bool m_full = false;
    int m_error = 0;
};

// The hidden files a compressed body passes through on its way to path:
// "<folder>/.<name>.tw-part" holds the body as received,
// "<folder>/.<name>.tw-inflate" the inflated data until it takes path.
std::string ReceivedBodyPath(const std::string& path);
std::string InflatingPath(const std::string& path);
// "<folder>/.<name>.tw-folder": the folder made beside a file at path that
// must become a folder, with the file as its page, until the two trade
// names.
std::string NewFolderPath(const std::string& path);

// Inflates the body received at ReceivedBodyPath(path) (coding gzip or
// deflate) into InflatingPath(path), both reached from root without
// following a link (ConfinedFolder.h), logging "Decompressing file %s." (with
// path) first, and removes the received body whatever the outcome. On
// success (0) the inflated file waits at InflatingPath(path) for the caller
// to move it to its place, and length is its size.
// Failures (the inflated file is then removed too): 3 stopped; 1009 damaged
// or truncated data (message 48 as an error line), or data that inflates
// past kMaxInflationRatio times the received size and kMinInflatedSizeCap
// (TransferLimits.h); the temporary file's error code when it cannot be
// opened (message 29); 109 or 111 when it cannot all be written; 108 when
// the received file cannot be read. keepLimit (-1: none): the inflated file
// ends after that many bytes and inflating stops there, a success (a page
// read only for its links: ReadForLinksLimit).
int InflateDownloadedFile(const CProtocolClient& client, const std::string& root, const std::string& path,
                          EContentCoding coding, ITransferLog* log, int64_t& length, int64_t keepLimit = -1);
