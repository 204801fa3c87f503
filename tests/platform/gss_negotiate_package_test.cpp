// Negotiate through GSS-API where Kerberos cannot serve: the statuses say
// why, in words a user can act on. (The exchanges with a realm are in the
// HTTP client's interop tests.)
#include "platform/core/GssNegotiatePackage.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
class GssNegotiatePackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A configuration naming no realm, and a ticket cache that is not
        // there: no outcome depends on the machine's own Kerberos.
        std::ofstream(m_folder / "krb5.conf") << "[libdefaults]\n dns_lookup_realm = false\n";
        m_environment.Set("KRB5_CONFIG", m_folder / "krb5.conf");
        m_environment.Set("KRB5CCNAME", "FILE:" + (m_folder / "no-ticket"));
        m_environment.Set("KRB5_CLIENT_KTNAME", "FILE:" + (m_folder / "no-keytab"));
    }

    SECURITY_STATUS Acquire(const SEC_WINNT_AUTH_IDENTITY* identity)
    {
        std::shared_ptr<ISecurityCredential> credential;
        return m_package.AcquireCredential(identity, credential);
    }

    CTempFolder m_folder;
    ScopedEnvironment m_environment;
    CGssNegotiatePackage m_package;
};
} // namespace

TEST_F(GssNegotiatePackageTest, NoTicketSaysRunKinit)
{
    const SECURITY_STATUS status = Acquire(nullptr);
    EXPECT_EQ(status, SEC_E_NO_CREDENTIALS);
    EXPECT_EQ(SecurityStatusText(status), "no Kerberos ticket: run kinit, or give a user name and password");
}

TEST_F(GssNegotiatePackageTest, NoRealmForAPassword)
{
    SEC_WINNT_AUTH_IDENTITY identity;
    identity.User = "alice";
    identity.UserLength = 5;
    identity.Password = "secret";
    identity.PasswordLength = 6;
    const SECURITY_STATUS status = Acquire(&identity);
    EXPECT_EQ(status, SEC_E_NO_AUTHENTICATING_AUTHORITY);
    EXPECT_EQ(SecurityStatusText(status).rfind("no Kerberos realm can be reached", 0), 0u);
}

TEST(SecurityStatusText, WordsForEveryStatus)
{
    EXPECT_EQ(SecurityStatusText(SEC_E_LOGON_DENIED), "the user name or password was refused");
    // A status without words of its own still reads as words, with the
    // number for whoever looks it up.
    EXPECT_EQ(SecurityStatusText(SecStatus(0x80090367)),
              "the authentication failed (security status 0x80090367)");
}
