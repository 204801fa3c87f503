#include "transfer/auth/SiteLogins.h"

#include "foundation/stores/PasswordStore.h"

#include <chrono>
#include <string_view>

void CSessionLogins::Remember(const CUrlParts& site, const std::string& user, const std::string& password)
{
    if (user.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Login& login : m_logins)
        if (IsSameSite(login.m_site, site))
        {
            login.m_user = user;
            login.m_password = password;
            return;
        }
    CUrlParts key = site;
    key.m_user.clear();
    key.m_password.clear();
    m_logins.push_back({key, user, password});
}

bool CSessionLogins::Find(const CUrlParts& site, std::string& user, std::string& password) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Login& login : m_logins)
        if (IsSameSite(login.m_site, site))
        {
            user = login.m_user;
            password = login.m_password;
            return true;
        }
    return false;
}

bool CSessionLogins::IsAskingLocked(const CUrlParts& site) const
{
    for (const CUrlParts& asking : m_asking)
        if (IsSameSite(asking, site))
            return true;
    return false;
}

bool CSessionLogins::BeginAsking(const CUrlParts& site, const std::atomic<int>& abortFlag)
{
    // A stop reaches a waiting request through its abort flag, looked at
    // every slice; the turn it waits for ends with an answer, a dismissal
    // or the prompt's time-out.
    constexpr std::chrono::milliseconds kSlice{100};
    std::unique_lock<std::mutex> lock(m_mutex);
    while (IsAskingLocked(site))
    {
        if (abortFlag.load() != 0)
            return false;
        m_turnEnded.wait_for(lock, kSlice);
    }
    if (abortFlag.load() != 0)
        return false;
    m_asking.push_back(site);
    return true;
}

void CSessionLogins::EndAsking(const CUrlParts& site)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_asking.begin(); it != m_asking.end(); ++it)
        if (IsSameSite(*it, site))
        {
            m_asking.erase(it);
            break;
        }
    m_turnEnded.notify_all();
}

namespace
{
// Receives the store's entries (Enumerate hands them to a store's Set) and
// keeps the first login of the site.
class CSiteLoginFinder : public CPasswordStore
{
public:
    explicit CSiteLoginFinder(const CUrlParts& site) : m_site(site) {}

    bool Set(std::string_view resource, std::string_view password) override
    {
        if (m_found)
            return true;
        CUrlParts parts;
        std::string path;
        if (ParseUrlToParts(std::string(resource).c_str(), parts, path, true) && !parts.m_user.empty() &&
            IsSameSite(parts, m_site))
        {
            m_found = true;
            m_user = parts.m_user;
            m_password = password;
        }
        return true;
    }

    const CUrlParts& m_site;
    bool m_found = false;
    std::string m_user;
    std::string m_password;
};
} // namespace

bool FindStoredSiteLogin(CPasswordStore& store, const CUrlParts& site, std::string& user, std::string& password)
{
    CSiteLoginFinder finder(site);
    store.Enumerate(finder);
    if (!finder.m_found)
        return false;
    user = finder.m_user;
    password = finder.m_password;
    return true;
}
