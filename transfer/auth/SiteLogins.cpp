#include "transfer/auth/SiteLogins.h"

#include "foundation/stores/PasswordStore.h"

#include <chrono>
#include <string_view>

namespace
{
// The folder of a request path: up to and including its last '/', the
// query left out; "/" for a path without one.
std::string FolderOf(std::string_view path)
{
    path = path.substr(0, path.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string("/") : std::string(path.substr(0, slash + 1));
}
} // namespace

CSessionLogins::EKind CSessionLogins::KindOf(EAcceptedBy by)
{
    return by == EAcceptedBy::kServer ? EKind::kServerAccepted : EKind::kProxyAccepted;
}

void CSessionLogins::Keep(EKind kind, const CUrlParts& site, const std::string& folder,
                          const std::string& user, const std::string& password)
{
    if (user.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Login& login : m_logins)
        if (login.m_kind == kind && login.m_folder == folder && IsSameSite(login.m_site, site))
        {
            login.m_user = user;
            login.m_password = password;
            return;
        }
    CUrlParts key = site;
    key.m_user.clear();
    key.m_password.clear();
    m_logins.push_back({kind, key, folder, user, password});
}

bool CSessionLogins::Look(EKind kind, const CUrlParts& site, const std::string& folder, std::string& user,
                          std::string& password) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Login* best = nullptr;
    for (const Login& login : m_logins)
        if (login.m_kind == kind && folder.starts_with(login.m_folder) && IsSameSite(login.m_site, site) &&
            (!best || login.m_folder.size() > best->m_folder.size()))
            best = &login;
    if (!best)
        return false;
    user = best->m_user;
    password = best->m_password;
    return true;
}

void CSessionLogins::Remember(const CUrlParts& site, const std::string& user, const std::string& password)
{
    Keep(EKind::kTyped, site, "/", user, password);
}

bool CSessionLogins::Find(const CUrlParts& site, std::string& user, std::string& password) const
{
    return Look(EKind::kTyped, site, "/", user, password);
}

namespace
{
// A proxy is its host and port: the same proxy serves plain requests
// ("http://") and tunnels ("https://"), so its logins are kept under one
// scheme.
CUrlParts ProxyKey(const CUrlParts& proxy)
{
    CUrlParts key = proxy;
    key.m_port = EffectivePort(proxy);
    key.m_scheme = URL_SCHEME_HTTP;
    return key;
}
} // namespace

void CSessionLogins::RememberAccepted(EAcceptedBy by, const CUrlParts& site, const std::string& path,
                                      const std::string& user, const std::string& password)
{
    if (by == EAcceptedBy::kProxy)
        Keep(KindOf(by), ProxyKey(site), "/", user, password);
    else
        Keep(KindOf(by), site, FolderOf(path), user, password);
}

bool CSessionLogins::FindAccepted(EAcceptedBy by, const CUrlParts& site, const std::string& path,
                                  std::string& user, std::string& password) const
{
    if (by == EAcceptedBy::kProxy)
        return Look(KindOf(by), ProxyKey(site), "/", user, password);
    return Look(KindOf(by), site, FolderOf(path), user, password);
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
