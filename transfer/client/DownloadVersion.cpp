#include "transfer/client/DownloadVersion.h"

#include "foundation/files/ConfinedFolder.h"
#include "foundation/links/LinkItem.h"
#include "platform/core/Text.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
constexpr const char* kAttributeName = "user.tanglewarden.download";
// A record is a few header values; anything longer is no record of ours.
constexpr size_t kMaxRecordSize = 16384;

struct SField
{
    const char* m_key;
    std::string SDownloadVersion::*m_member;
};
constexpr SField kFields[] = {
    {"etag", &SDownloadVersion::m_etag},           {"modified", &SDownloadVersion::m_lastModified},
    {"time", &SDownloadVersion::m_time},           {"type", &SDownloadVersion::m_contentType},
    {"coding", &SDownloadVersion::m_coding},
};

// Header values never hold a line end; a value that did would split the
// record.
std::string OneLine(const std::string& value)
{
    const size_t end = value.find_first_of("\r\n");
    return end == std::string::npos ? value : value.substr(0, end);
}
std::string RecordText(const SDownloadVersion& version)
{
    std::string text = version.m_partial ? "partial=1\n" : "partial=0\n";
    for (const SField& field : kFields)
    {
        const std::string& value = version.*field.m_member;
        if (!value.empty())
            text.append(field.m_key).append("=").append(OneLine(value)).append("\n");
    }
    return text;
}
} // namespace

SDownloadVersion DownloadVersionOf(const CLinkItem& response)
{
    SDownloadVersion version;
    version.m_etag = response.GetStringValue(LI_ETAG);
    version.m_lastModified = response.GetStringValue(LI_LAST_MODIFIED);
    // An HTTP answer's own date is the Last-Modified text; LI_TIME is only
    // a reading of it.
    if (version.m_lastModified.empty() && version.m_etag.empty())
        version.m_time = response.GetStringValue(LI_TIME);
    version.m_contentType = response.GetStringValue(LI_CONTENT_TYPE);
    // Any coding, also one stored as sent (a gzip-coded tar archive): the
    // rest asked for uncoded would not continue those bytes.
    const std::string coding = response.GetStringValue(LI_CONTENT_ENCODING);
    if (!coding.empty() && !EqualsNoCase(coding, "identity"))
        version.m_coding = coding;
    return version;
}

bool IsSameDownloadVersion(const SDownloadVersion& local, const SDownloadVersion& remote)
{
    if (!local.m_etag.empty() && !remote.m_etag.empty())
        return local.m_etag == remote.m_etag;
    if (!local.m_lastModified.empty() && !remote.m_lastModified.empty())
        return local.m_lastModified == remote.m_lastModified;
    if (!local.m_time.empty() && !remote.m_time.empty())
        return local.m_time == remote.m_time;
    // Nothing to compare: a partial recorded without any validator (a
    // server that gave none) is left to the sizes; one whose validator the
    // server no longer gives may be of any version.
    return !local.HasValidator();
}

bool ReadDownloadVersion(const std::string& path, SDownloadVersion& version)
{
    version = SDownloadVersion();
    std::string text(kMaxRecordSize, '\0');
    const ssize_t length = ::lgetxattr(path.c_str(), kAttributeName, text.data(), text.size());
    if (length <= 0)
        return false;
    text.resize(static_cast<size_t>(length));
    size_t start = 0;
    bool known = false;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "partial")
        {
            version.m_partial = value != "0";
            known = true;
        }
        for (const SField& field : kFields)
        {
            if (key == field.m_key)
                version.*field.m_member = value;
        }
    }
    return known;
}

bool WriteDownloadVersion(const std::string& root, const std::string& path, const SDownloadVersion& version)
{
    // Not through a folder that became a link: the record of a file outside
    // would tell a later run to continue it.
    const int fd = OpenFileBelow(root, path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool written = WriteDownloadVersion(fd, version);
    ::close(fd);
    return written;
}

bool WriteDownloadVersion(int fd, const SDownloadVersion& version)
{
    const std::string text = RecordText(version);
    return ::fsetxattr(fd, kAttributeName, text.data(), text.size(), 0) == 0;
}

void RemoveDownloadVersion(const std::string& path)
{
    ::lremovexattr(path.c_str(), kAttributeName);
}
