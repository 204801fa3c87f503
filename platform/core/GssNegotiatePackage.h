#pragma once
// "Negotiate" as a security package (SecurityPackage.h) on the system's
// GSS-API (MIT Kerberos): SPNEGO tokens with Kerberos inside, the form HTTP's
// Negotiate scheme sends and Windows servers, Apache's mod_auth_gssapi and
// squid's Kerberos helper accept.
//
// Credentials: without an identity the user's ticket cache (KRB5CCNAME, or
// the system's default cache), as `kinit` left it; with one, a ticket got
// for user@REALM with the password (the domain, upper-cased, is the realm; no
// domain means the default realm of krb5.conf), kept in a memory cache of
// this credential only, never in the user's cache.
//
// An exchange asks for a service ticket for the target name given to
// InitializeSecurityContext ("HTTP@host", a host-based service name) and
// requires mutual authentication: the first call gives the first token
// (SEC_I_CONTINUE_NEEDED); each token the server sends back is a further
// call, and the one that completes the exchange (the server's proof) gives
// SEC_E_OK with an empty token. A server token that does not verify is
// SEC_E_MUTUAL_AUTH_FAILED.
//
// Failures are the statuses SecurityStatusText words for a user:
// SEC_E_NO_CREDENTIALS (no ticket), SEC_E_CONTEXT_EXPIRED (the ticket ran
// out), SEC_E_TARGET_UNKNOWN (no service key for the host in the realm),
// SEC_E_NO_AUTHENTICATING_AUTHORITY (no realm, or its KDC out of reach),
// SEC_E_LOGON_DENIED (user or password refused), SEC_E_TIME_SKEW. SPNEGO
// reports every Kerberos failure under one code, so a failed first step is
// repeated with plain Kerberos to learn which it was.
//
// Not offered: delegation of the user's ticket to the server, and channel
// bindings to the TLS connection.

#include "platform/core/SecurityPackage.h"

#include <memory>
#include <string>

class CGssNegotiatePackage : public ISecurityPackage
{
public:
    // The largest token written (Windows' Negotiate allows as much; a
    // ticket carrying many group memberships is large).
    static constexpr uint32_t kMaxTokenSize = 48256;

    explicit CGssNegotiatePackage(std::string name = "Negotiate");

    SecPkgInfo GetInfo() const override;
    SECURITY_STATUS AcquireCredential(const SEC_WINNT_AUTH_IDENTITY* identity,
                                      std::shared_ptr<ISecurityCredential>& credential) override;
    std::unique_ptr<ISecurityContext> NewContext(std::shared_ptr<ISecurityCredential> credential,
                                                 std::string_view targetName) override;

private:
    std::string m_name;
};

// Registers the package as "Negotiate" unless a package of that name is
// registered already. Cheap to call again.
void InstallGssNegotiatePackage();
