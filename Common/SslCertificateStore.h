#pragma once
// CSslCertificateStore: the server certificates that the user chose to
// accept always, kept in one PEM file, each block with the site (host and
// port) it was accepted for on the line before it:
//
//     Accepted for: intranet.example:8443
//     -----BEGIN CERTIFICATE-----
//     ...
//     -----END CERTIFICATE-----
//
// Every TLS tool reads the file as a plain list of certificates (text
// outside the blocks is ignored). A certificate found there for the site of
// the handshake is accepted without asking, even though its check failed. A
// match is the very same certificate (equal DER bytes) for the same site: a
// different certificate for that site, or the same certificate shown by
// another host or port, is asked about again. A block with no site line (one
// added by hand) matches no site.
//
// The file is read at every look-up, so certificates that another running
// copy added are seen at once. Adding rewrites the file through an atomic
// replace (platform/core/AtomicFile.h): what the file held before is kept
// byte for byte, also text between the blocks, and the new entry is
// appended. All file operations of the process are serialised by one lock,
// so two threads adding at once lose nothing.

#include <string>
#include <utility>

struct x509_st;

// The file's name in the data folder.
inline constexpr const char* kAcceptedCertificatesFileName = "AcceptedCertificates.pem";

// "host:port" with the host in lower case: the key of a site in the file.
std::string SslCertificateSite(const std::string& host, int port);

class CSslCertificateStore
{
public:
    // Largest file the store reads; a bigger one is not taken for a
    // certificate list (and is never rewritten).
    static constexpr long long kMaxFileBytes = 4 * 1024 * 1024;

    explicit CSslCertificateStore(std::string path) : m_path(std::move(path)) {}

    const std::string& GetPath() const { return m_path; }

    // True when the file holds this certificate for site (SslCertificateSite).
    // A missing or unreadable file holds none; a damaged block is passed over.
    bool Contains(x509_st* certificate, const std::string& site) const;

    // Appends the certificate for site unless the file holds it for that
    // site already. True when the file holds it afterwards; false (old file
    // untouched) when the path or site is empty, the old file cannot be
    // read, or the new one cannot be written. The file is created 0600 when
    // missing.
    bool Add(x509_st* certificate, const std::string& site);

private:
    std::string m_path;
};
