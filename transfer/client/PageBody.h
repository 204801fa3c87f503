#pragma once
// CPageBody: the body of a page downloaded to be read for its links
// (LI_FLAG_READ_FOR_LINKS), kept in memory as it was written to the cache
// file, so that the page's parse reads it here instead of opening and
// reading the file again (an open, a read or more, several status calls and
// a close for every page of a crawl). The file is still written, once, for
// the views, site copies and later runs.
//
// Every body kept counts against kMaxKeptPageBodyBytes (TransferLimits.h)
// until it is destroyed: a body that would go past it, or past
// kMaxReadForLinksSize, is given up and its parse reads the file, as it
// does for a body that was never kept (a compressed or continued
// download, one of a page parsed from elsewhere). One owner at a time,
// handed on from the download to its job, to the crawl and its parse.

#include <cstddef>
#include <ctime>
#include <string>

class CPageBody
{
public:
    CPageBody() = default;
    ~CPageBody();
    CPageBody(const CPageBody&) = delete;
    CPageBody& operator=(const CPageBody&) = delete;

    // Adds bytes at the end; false, with the body emptied, when they do not
    // fit the limits above (the body is given up then).
    [[nodiscard]] bool Append(const void* bytes, size_t count);
    // Empties the body (a download that starts over).
    void Clear();
    const std::string& Bytes() const { return m_bytes; }

    // The cache file's modification time once it is closed, which the
    // parse gives the URL's record as it gives it a file's.
    void SetModified(time_t modified) { m_modified = modified; }
    time_t GetModified() const { return m_modified; }

    // The bytes all kept bodies hold now.
    static int64_t HeldBytes();

private:
    std::string m_bytes;
    time_t m_modified = 0;
};
