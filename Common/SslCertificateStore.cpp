#include "Common/SslCertificateStore.h"

#include "Common/MemoryBioText.h"
#include "Common/SSLCertInfo.h"
#include "foundation/files/FileSystem.h"
#include "foundation/files/RawFile.h"
#include "foundation/stores/DataFolderFile.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/FileUpdateLock.h"
#include "platform/core/Text.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string_view>

namespace
{

CCriticalSection& StoreFileLock()
{
    static CCriticalSection lock;
    return lock;
}

// The file's bytes; true also for a missing file (then empty). False when
// the file exists but cannot be read whole.
bool ReadStoreFile(const std::string& path, std::string& content)
{
    content.clear();
    if (GetPathKind(path) == kPathMissing)
        return true;
    CRawFile file;
    if (!file.Open(path, kOpenReadOnly))
        return false;
    int64_t length = file.GetLength();
    if (length < 0 || length > CSslCertificateStore::kMaxFileBytes)
        return false;
    return file.ReadAll(content, length);
}

constexpr std::string_view kSiteLabel = "Accepted for: ";
constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

// The site named by the last "Accepted for: " line of the text between two
// blocks; "" when there is none.
std::string SiteBefore(std::string_view gap)
{
    std::string site;
    size_t at = 0;
    while (at < gap.size())
    {
        size_t end = gap.find('\n', at);
        if (end == std::string_view::npos)
            end = gap.size();
        std::string_view line = gap.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with(kSiteLabel))
            site = Trim(std::string(line.substr(kSiteLabel.size())));
        at = end + 1;
    }
    return site;
}

std::string BlockDer(std::string_view block)
{
    BIO* memory = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
    if (!memory)
        return std::string();
    X509* stored = PEM_read_bio_X509(memory, nullptr, nullptr, nullptr);
    BIO_free(memory);
    std::string der = CertificateDer(stored);
    X509_free(stored);
    // A damaged block leaves its decoding error behind.
    ERR_clear_error();
    return der;
}

bool HoldsCertificate(const std::string& content, const std::string& der, const std::string& site)
{
    if (der.empty() || site.empty())
        return false;
    const std::string_view text(content);
    size_t gapStart = 0;
    // Each pass moves past one BEGIN line, so the loop ends with the text.
    for (size_t begin = text.find(kBegin); begin != std::string_view::npos;
         begin = text.find(kBegin, gapStart))
    {
        const size_t end = text.find(kEnd, begin);
        if (end == std::string_view::npos)
            break;
        const std::string blockSite = SiteBefore(text.substr(gapStart, begin - gapStart));
        gapStart = end + kEnd.size();
        if (blockSite == site && BlockDer(text.substr(begin, gapStart - begin)) == der)
            return true;
    }
    return false;
}

std::string PemBlock(x509_st* certificate)
{
    return MemoryBioText([certificate](BIO* memory) { return PEM_write_bio_X509(memory, certificate) == 1; });
}

} // namespace

std::string SslCertificateSite(const std::string& host, int port)
{
    return MakeLower(host) + ":" + std::to_string(port);
}

bool CSslCertificateStore::Contains(x509_st* certificate, const std::string& site) const
{
    if (m_path.empty() || !certificate)
        return false;
    CScopedLock lock(StoreFileLock());
    std::string content;
    if (!ReadStoreFile(m_path, content))
        return false;
    return HoldsCertificate(content, CertificateDer(certificate), site);
}

bool CSslCertificateStore::Add(x509_st* certificate, const std::string& site)
{
    // A line break in the site would let it forge the line after it.
    if (m_path.empty() || !certificate || site.empty() || site.find_first_of("\r\n") != std::string::npos)
        return false;
    std::string block = PemBlock(certificate);
    if (block.empty())
        return false;
    CScopedLock lock(StoreFileLock());
    // Another running copy may accept a certificate at the same time: the
    // read and the write are one step for both, so neither loses the other's.
    const CFileUpdateLock fileLock(GetStoreLockPath(m_path));
    std::string content;
    if (!ReadStoreFile(m_path, content))
        return false;
    if (HoldsCertificate(content, CertificateDer(certificate), site))
        return true;
    if (!content.empty() && content.back() != '\n')
        content += '\n';
    content += std::string(kSiteLabel) + site + "\n" + block;
    return WriteFileAtomic(m_path, content, 0600);
}
