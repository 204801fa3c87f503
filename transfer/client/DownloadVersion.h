#pragma once
// What a local download file is a copy of, kept with the file itself (an
// extended attribute of the file), so that a later run can tell a partial
// download from a finished one, and a partial of this version of the remote
// file from one of an older version. Only such a partial may be continued:
// appending the rest of one version to the head of another, or the plain
// rest to a compressed head, gives a corrupt file of the right size.
//
// A download records its file as a partial of the response's version
// before the first body byte reaches the file, so a crash cannot leave
// bytes of a partial that pass for another version's, and marks the record
// complete when the file is whole. A body that arrives whole before any of
// it was written out goes to the file with the complete record right after
// it (a crash between the two leaves a file without a record, which is
// fetched again). A file without a record (a copy from elsewhere, or a file
// system without extended attributes) is never continued.

#include <string>

class CLinkItem;

inline constexpr const char* kUnknownCoding = "unknown";

struct SDownloadVersion
{
    // The entity tag ("W/" removed, as the item keeps it) and the
    // Last-Modified text as the server wrote it; empty when not sent.
    std::string m_etag;
    std::string m_lastModified;
    // The modification time of an FTP file, in the item's time text.
    std::string m_time;
    // The response's content type, for an answer that names none (304).
    std::string m_contentType;
    // The content coding of the bytes stored ("gzip", kUnknownCoding for
    // bytes of no known version); empty for the resource's own bytes. A
    // partial with a coding is never continued.
    std::string m_coding;
    // Whether the file is not yet whole.
    bool m_partial = true;

    bool HasValidator() const { return !m_etag.empty() || !m_lastModified.empty() || !m_time.empty(); }
};

// The version of the response the item holds (LI_ETAG, LI_LAST_MODIFIED,
// LI_TIME, LI_CONTENT_TYPE, LI_CONTENT_ENCODING).
SDownloadVersion DownloadVersionOf(const CLinkItem& response);

// Whether a partial of version local may be continued with the resource the
// server describes now: the entity tags are equal when both are known, else
// the Last-Modified texts, else the FTP times. With nothing to compare the
// answer is true only for a partial recorded without any validator (the
// sizes are then all there is to go by).
bool IsSameDownloadVersion(const SDownloadVersion& local, const SDownloadVersion& remote);

// Reads the record of the file at path; false when it has none.
bool ReadDownloadVersion(const std::string& path, SDownloadVersion& version);
// Writes the record of the file at path, reached from root as a download's
// file is (ConfinedFolder.h); false when the file system keeps none.
bool WriteDownloadVersion(const std::string& root, const std::string& path, const SDownloadVersion& version);
// The same on the open file: no walk of the path.
bool WriteDownloadVersion(int fd, const SDownloadVersion& version);
void RemoveDownloadVersion(const std::string& path);
