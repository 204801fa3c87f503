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

    // Waits until no other request asks for site's login, then takes the
    // turn; false (no turn) when abortFlag was raised meanwhile. Every turn
    // taken is given back with EndAsking.
    bool BeginAsking(const CUrlParts& site, const std::atomic<int>& abortFlag);
    void EndAsking(const CUrlParts& site);

private:
    bool IsAskingLocked(const CUrlParts& site) const;

    struct Login
    {
        CUrlParts m_site;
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
