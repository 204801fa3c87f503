#pragma once
// The question put to the user about a server certificate that failed its
// check, and the answer. The TLS layer asks through ISslCertificatePrompt,
// which the protocol client hands to each handshake (so a stopped job ends
// its question at once); the credential prompt queue carries the question to
// the main window and the answer back.

#include <string>

// What the user answers about a server certificate.
enum class SslCertAnswer
{
    Refuse,       // the handshake fails with kResultCertDenied, "Server certificate denied by user."
    AcceptOnce,   // accepted for this host and port until the program ends
    AcceptAlways, // accepted, and kept for this host and port in the accepted-certificates file
};

// A server certificate whose check failed, as shown to the user.
struct SslCertQuestion
{
    std::string m_host; // the name the connection was opened for (an address when opened by address)
    int m_port = 0;
    std::string m_subject; // RFC 2253 names
    std::string m_issuer;
    std::string m_validFrom; // FormatAsn1UtcTime texts
    std::string m_validTo;
    std::string m_fingerprint; // SHA-256, "AB:CD:..."
    // The check's first reason (an X509_V_ERR_* value): a host-name
    // mismatch when there is one, since it is what a user must see first.
    int m_error = 0;
    // Every reason in OpenSSL's words, that one first, joined by "; "
    // ("hostname mismatch; self-signed certificate").
    std::string m_errorText;
};

// Asked on the transfer thread in the middle of the handshake; no lock of
// the TLS layer is held, so other connections go on meanwhile. May block
// until the user answers; a server may give up waiting, which then fails the
// handshake whatever the answer.
class ISslCertificatePrompt
{
public:
    virtual ~ISslCertificatePrompt() = default;
    virtual SslCertAnswer AskServerCertificate(const SslCertQuestion& question) = 0;
};
