#pragma once
// The process-wide choices and memory of the TLS client that the connection
// layer does not carry per connection: where the always-accepted server
// certificates are kept, which certificates the user accepted once in this
// run, and which client certificate to show a server that demands one. The
// application sets them at start-up; every handshake takes a snapshot under
// the lock, so a change applies from the next handshake on. Who is asked
// about a certificate comes with each handshake (SslCertQuestion.h).

#include "platform/core/CriticalSection.h"

#include <set>
#include <string>
#include <utility>

// A client certificate: PEM files of the certificate and its private key
// (the key may sit in the certificate's file; an empty key file means so)
// and the pass phrase of an encrypted key (empty when it is not encrypted).
// The pass phrase stays in memory only and is never logged.
struct SslClientIdentity
{
    std::string m_certificateFile;
    std::string m_keyFile;
    std::string m_passPhrase;
};

class CSslClientSettings
{
public:
    // The PEM file of always-accepted certificates (CSslCertificateStore);
    // empty: none is kept, and "accept always" counts as "accept once".
    void SetAcceptedCertificatesFile(const std::string& path);
    std::string GetAcceptedCertificatesFile() const;

    // An empty certificate file: no client certificate, so a server that
    // asks for one fails the handshake ("No client certificate found.").
    void SetClientIdentity(const SslClientIdentity& identity);
    SslClientIdentity GetClientIdentity() const;

    // "Accept once": the certificate (its DER bytes) is accepted for site
    // ("host:port", SslCertificateSite) until the program ends; another site
    // showing it is asked about again.
    void RememberAcceptedOnce(const std::string& site, const std::string& der);
    bool WasAcceptedOnce(const std::string& site, const std::string& der) const;

    // Back to nothing set and nothing remembered (tests).
    void Reset();

private:
    mutable CCriticalSection m_lock;
    std::string m_acceptedFile;
    std::set<std::pair<std::string, std::string>> m_acceptedOnce;
    SslClientIdentity m_identity;
};

CSslClientSettings& GetSslClientSettings();
