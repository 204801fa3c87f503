#pragma once
// Where a protocol client finds a login for a site before it asks the user.
//
// CSessionLogins keeps, for the rest of the run, the logins the user typed
// at a credential prompt, so the site's (or proxy's) other pages are served
// without asking again; a newer answer for the site replaces an older one
// the site refused. Requests of one site take turns to ask (BeginAsking):
// the pages that find the site wants a login while the user is asked wait
// for that answer and use it, instead of each asking again. They live in memory
// only: the password store keeps what the user saves in the Passwords
// dialog, and a login typed at a prompt is never written there.
//
// FindStoredSiteLogin reads the password store for a login of a site when
// the address names no user: an entry "http://user@host:port" serves every
// page of http://host:port.
//
// It also keeps the Basic logins a server or proxy accepted (RFC 7617's
// protection space), which later requests send at once instead of waiting
// for the 401 or 407 each would otherwise meet first.
//
// A site is scheme, host and port (IsSameSite): a login is never offered to
// another host, nor to the same host on another port or scheme.

#include "foundation/links/UrlParts.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class CPasswordStore;

class CSessionLogins
{
public:
    // Keeps user and password for site (the latest login wins). An empty
    // user is not kept.
    void Remember(const CUrlParts& site, const std::string& user, const std::string& password);
    // The login kept for site; false with user and password untouched when
    // there is none.
    bool Find(const CUrlParts& site, std::string& user, std::string& password) const;

    // Whether a login is for a server's pages or for requests through a
    // proxy: the two are kept apart even on one host and port.
    enum class EAcceptedBy
    {
        kServer,
        kProxy,
    };
    // Keeps a Basic login that site accepted after it asked for one on a
    // request for path: the protection space is the folder of that path
    // (up to its last '/', the query left out). For a proxy every request
    // through it is in the space, whatever the scheme its URL names (plain
    // requests and tunnels go to the same proxy). An empty user is not kept.
    void RememberAccepted(EAcceptedBy by, const CUrlParts& site, const std::string& path,
                          const std::string& user, const std::string& password);
    // The accepted Basic login whose protection space holds path on site
    // (the deepest folder when several do); false, with user and password
    // untouched, when none does.
    bool FindAccepted(EAcceptedBy by, const CUrlParts& site, const std::string& path, std::string& user,
                      std::string& password) const;

    // Waits until no other request asks for site's login, then takes the
    // turn; false (no turn) when abortFlag was raised meanwhile. Every turn
    // taken is given back with EndAsking.
    bool BeginAsking(const CUrlParts& site, const std::atomic<int>& abortFlag);
    void EndAsking(const CUrlParts& site);

private:
    bool IsAskingLocked(const CUrlParts& site) const;

    // A typed login, or an accepted one of a server or a proxy: one list,
    // told apart by kind.
    enum class EKind
    {
        kTyped,
        kServerAccepted,
        kProxyAccepted,
    };
    static EKind KindOf(EAcceptedBy by);
    // Keeps user and password for site and folder (replacing the login
    // kept there), or finds the one of the deepest folder holding folder.
    void Keep(EKind kind, const CUrlParts& site, const std::string& folder, const std::string& user,
              const std::string& password);
    bool Look(EKind kind, const CUrlParts& site, const std::string& folder, std::string& user,
              std::string& password) const;

    struct Login
    {
        EKind m_kind;
        CUrlParts m_site;
        // Where the login serves: the folder and below ("/" for a typed one
        // or a proxy's).
        std::string m_folder;
        std::string m_user;
        std::string m_password;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_turnEnded;
    std::vector<Login> m_logins;
    // The sites whose login is being asked for.
    std::vector<CUrlParts> m_asking;
};

// The first login the store keeps for site, in the store's order: an entry
// whose resource parses as a URL with a user on the same site. False with
// user and password untouched when there is none.
bool FindStoredSiteLogin(CPasswordStore& store, const CUrlParts& site, std::string& user, std::string& password);
