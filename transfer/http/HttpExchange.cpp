// CHttpClient::CExchange: one request of SendRequest, repeated for
// credentials, authentication steps and redirects on the same site until a
// final answer. Each step is a member; GoTo is the one place the exchange
// moves from one to the next (and says so in the log when the log details
// are on).

#include "foundation/links/LinkItem.h"
#include "foundation/links/UrlParts.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/text/ByteBuffer.h"
#include "platform/core/Text.h"
#include "transfer/base/OptionalLog.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "transfer/auth/SiteLogins.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/http/HttpAuthentication.h"
#include "transfer/http/HttpClient.h"
#include "transfer/http/HttpKeepAlive.h"
#include "transfer/http/HttpPostBody.h"
#include "transfer/http/HttpRequestHeader.h"
#include "transfer/http/HttpResponseHeader.h"
#include "transfer/http/HttpSend.h"
#include "transfer/http/ReadBody.h"
#include "transfer/http/ReadResponseHeader.h"
#include "transfer/net/IdleConnectionProbe.h"
#include "transfer/net/ProxySelection.h"

#include <chrono>
#include <cstring>
#include <strings.h>

namespace
{
// Redirects followed within one request; the next one gives 1010.
constexpr int kMaxRedirects = 9;
// How long a POST waits after its header for an early answer (a refusal,
// or "100 Continue") before it sends the body.
constexpr int kEarlyAnswerWaitMs = 1000;
// Bound on the looks within that wait (each either sees data, or consumed
// TLS records without application data, or waited out the rest).
constexpr int kEarlyAnswerLooks = 64;

bool IsHttpProxy(const std::string& proxy)
{
    return !IsDirectProxy(proxy) && GetUrlScheme(proxy.c_str(), false) == URL_SCHEME_HTTP;
}

// The user and password that the server accepted go back into the item's
// URL, so later requests of its job carry them. Parsed into a scratch item
// first: a login that does not survive as URL text leaves the item alone.
void StoreLoginOnItem(CLinkItem& request, const std::string& user, const std::string& password)
{
    CUrlParts parts = request.GetUrlParts();
    if (parts.m_user == user && parts.m_password == password)
        return;
    parts.m_user = user;
    parts.m_password = password;
    const std::string text = ComposeUrlFromParts(parts, request.GetUrl(), true);
    CLinkItem scratch;
    if (!scratch.SetUrl(text.c_str(), true))
        return;
    const CUrlParts check = scratch.GetUrlParts();
    if (check.m_host != parts.m_host || check.m_port != parts.m_port || check.m_scheme != parts.m_scheme ||
        strcasecmp(check.m_user.c_str(), user.c_str()) != 0 || check.m_password != password)
        return;
    request.SetUrl(text.c_str(), true);
}

// Why a login the realm accepted was refused for a folder.
std::string NotAllowedReason(const std::string& user)
{
    return "the user " + user + " is not allowed here";
}

} // namespace

class CHttpClient::CExchange
{
public:
    CExchange(CHttpClient& client, CLinkItem& request, const CHttpRequestSpec& spec, CByteBuffer& header,
              int& status, ITransferLog* log);
    ~CExchange() { EndTrial(); }
    CExchange(const CExchange&) = delete;
    CExchange& operator=(const CExchange&) = delete;

    int Run();

private:
    enum class EStep
    {
        kPrompt,       // ask the user for a user name and password
        kConnect,      // open the connection, or keep the open one
        kSend,         // the request header, and a POST body unless refused early
        kReadAnswer,   // the response header, and which step it leads to
        kRedirect,     // a 3xx with a location: follow it on this site
        kAuthenticate, // a 401: the next authentication round, or a prompt
        kProxyAuthenticate, // an HTTP proxy's 407: the same with the proxy's login
        kProxyPrompt,  // ask the user for the proxy's user name and password
        kDiscardBody,  // another answer that is no success: its body to the log
        kDone,
    };

    void GoTo(EStep next);
    static const char* StepName(EStep step);

    // The user and password of the URL (or the password store's), the
    // enabled schemes and the POST body.
    int Prepare();
    int Prompt();
    // Finds or asks for the login of site (CHttpClient::AskLogin, with the
    // realm of the challenge field when the answer at hand has one), then
    // connects again with it. A prompt the user dismissed, or nobody
    // answered, after a refusal leaves that refusal as the answer (a 401 or
    // 407 the caller judges), so one link ends broken and its task goes on.
    int AskLogin(const CUrlParts& site, std::string_view field, CHttpAuthentication& auth, std::string& user,
                 std::string& password);
    int Connect();
    int Send();
    int ReadAnswer();
    // The step a final response header leads to.
    void JudgeAnswer();
    // Whether the answer carries no failed proof of the server's identity
    // (CHttpAuthentication::CheckFinalAnswer, for the server and the HTTP
    // proxy). An answer whose proof fails is not taken: the connection is
    // dropped.
    bool ServerProved();
    int Redirect();
    int Authenticate();
    // A server's 401 to this request: the run notes the realm it names for
    // the folder, and a Basic login the request carried as refused there.
    // When none was carried, the login to answer with is the one known for
    // the realm (unless the address names a user), and never one the realm
    // refused: with none left the user is asked. A Basic answer the realm
    // has not accepted yet goes as a trial. kResultStopped when the request
    // was stopped while it waited for its turn.
    int TakeLoginForRealm(const CHttpChallenges& challenges);
    // Sets m_user and m_password for m_challengedRealm as TakeLoginForRealm
    // says; true when the login is not known to be good there.
    bool ChooseLoginForRealm(const CUrlParts& site);
    // A Basic login the realm has not accepted yet goes out from one request
    // of the site at a time (the turn the site's prompts take), so a wrong
    // one meets one refusal and the requests after it know. False when the
    // request was stopped while it waited.
    bool BeginTrial();
    void EndTrial();
    int ProxyAuthenticate();
    // A 401 or 407 (with the proxy's state and login): its body read past,
    // then the next round, the prompt step, or done.
    int AnswerChallenge(CHttpAuthentication& auth, const CHttpChallenges& challenges, const std::string& user,
                        const std::string& password, EStep prompt);
    int ProxyPrompt();
    int DiscardBody();
    // The accepted login is kept; keep-alive follows the final header.
    void Finish();
    // A Basic login that site (a server, or the HTTP proxy) accepted for
    // this request's protection space becomes user and password and goes
    // with the first request, unless named (the user the address or the
    // proxy URL gives) is another user, or the same with another password:
    // the login the user gave wins. A server's login only presumed to
    // reach the request's folder goes as a trial. kResultStopped when the
    // request was stopped meanwhile.
    int SendAcceptedLogin(CSessionLogins::EAcceptedBy by, const CUrlParts& site, const std::string& named,
                          CHttpAuthentication& auth, std::string& user, std::string& password);

    // Whether a request that failed with result is sent once more on a new
    // connection: a GET or HEAD that went out on a kept connection and got
    // no byte of answer (the server closed or reset it meanwhile), as
    // browsers do. A POST may have done its work, and a failure on a new
    // connection is the server's verdict. When true the next step is set.
    bool SendAgainOnNewConnection(int result);

    // After a POST header: whether the server answers (or closes) within a
    // second, before the body is sent.
    bool HasEarlyAnswer();
    // The body of an answer we do not hand on, read into the log.
    int ReadBodyToLog();

    CHttpClient& m_client;
    CLinkItem& m_request;
    const CHttpRequestSpec& m_spec;
    CByteBuffer& m_header;
    int& m_status;
    ITransferLog* m_log;
    const bool m_post;
    const bool m_head;
    const bool m_logDetails;
    const bool m_viaHttpProxy;
    EStep m_step = EStep::kConnect;
    std::string m_user;
    std::string m_password;
    CHttpAuthentication m_auth;
    // The HTTP proxy's login: from its URL (the Proxy settings), or asked.
    CUrlParts m_proxy;
    CHttpAuthentication m_proxyAuth{HttpHeaderName::kProxyAuthenticate};
    CHttpPostBody m_postBody;
    int m_redirects = 0;
    // The path of the request a server's 401 challenged and the realm it
    // named (for a login sent at once as a trial: the request's path and
    // the realm the login was accepted in), and whether an HTTP proxy sent a
    // 407, in this exchange: a Basic login that then passes is kept for the
    // protection space.
    std::string m_challengedPath;
    std::string m_challengedRealm;
    // Why the server's, or the proxy's, last challenge got no login that
    // passes (CHttpAuthentication::RefusalReason, or what the run knows of
    // the realm's logins: m_loginReason), for the prompt and the link.
    std::string m_loginReason;
    std::string m_serverRefusal;
    std::string m_proxyRefusal;
    // The realm the proxy's last 407 named.
    std::string m_proxyRealm;
    // The site whose turn this exchange holds for a trial (empty host: none).
    CUrlParts m_trialSite;
    bool m_proxyChallenged = false;
    // The request goes out on a connection kept from an earlier answer.
    bool m_onKeptConnection = false;
    // The channel's received bytes when the request was sent.
    int64_t m_receivedBeforeSend = 0;
};

CHttpClient::CExchange::CExchange(CHttpClient& client, CLinkItem& request, const CHttpRequestSpec& spec,
                                  CByteBuffer& header, int& status, ITransferLog* log)
    : m_client(client), m_request(request), m_spec(spec), m_header(header), m_status(status), m_log(log),
      m_post(spec.m_method && strcasecmp(spec.m_method, "POST") == 0),
      m_head(spec.m_method && strcasecmp(spec.m_method, "HEAD") == 0),
      m_logDetails(GetIntOr(client.GetServices().Settings(), SETTING_LOGS_LOG_DETAILS) != 0),
      m_viaHttpProxy(IsHttpProxy(client.GetProxyKey()))
{
}

const char* CHttpClient::CExchange::StepName(EStep step)
{
    switch (step)
    {
    case EStep::kPrompt:
        return "prompt";
    case EStep::kConnect:
        return "connect";
    case EStep::kSend:
        return "send";
    case EStep::kReadAnswer:
        return "read answer";
    case EStep::kRedirect:
        return "redirect";
    case EStep::kAuthenticate:
        return "authenticate";
    case EStep::kProxyAuthenticate:
        return "proxy authenticate";
    case EStep::kProxyPrompt:
        return "proxy prompt";
    case EStep::kDiscardBody:
        return "discard body";
    case EStep::kDone:
        return "done";
    }
    return "";
}

void CHttpClient::CExchange::GoTo(EStep next)
{
    if (m_logDetails)
        LogFormat(m_log, kLogDetail, "HTTP exchange: %s.", StepName(next));
    m_step = next;
}

int CHttpClient::CExchange::Run()
{
    m_status = 0;
    if (m_client.IsAborted())
        return kResultStopped;
    m_request.SetString(LI_AUTH_REFUSAL, "");
    int result = Prepare();
    while (result == kResultOk && m_step != EStep::kDone)
    {
        switch (m_step)
        {
        case EStep::kPrompt:
            result = Prompt();
            break;
        case EStep::kConnect:
            result = Connect();
            break;
        case EStep::kSend:
            result = Send();
            break;
        case EStep::kReadAnswer:
            result = ReadAnswer();
            break;
        case EStep::kRedirect:
            result = Redirect();
            break;
        case EStep::kAuthenticate:
            result = Authenticate();
            break;
        case EStep::kProxyAuthenticate:
            result = ProxyAuthenticate();
            break;
        case EStep::kProxyPrompt:
            result = ProxyPrompt();
            break;
        case EStep::kDiscardBody:
            result = DiscardBody();
            break;
        case EStep::kDone:
            break;
        }
    }
    if (result != kResultOk)
        return result;
    Finish();
    return kResultOk;
}

int CHttpClient::CExchange::Prepare()
{
    const CUrlParts parts = m_request.GetUrlParts();
    m_user = parts.m_user;
    m_password = parts.m_password;
    // "$" for the user or the password: ask before the first request.
    bool prompt = false;
    if (m_user == "$")
    {
        prompt = true;
        m_user.clear();
        m_password.clear();
    }
    else if (m_password == "$")
    {
        prompt = true;
        m_password.clear();
    }
    const CTransferServices& services = m_client.GetServices();
    if (m_password.empty() && !m_user.empty() && !prompt)
        (void)services.Passwords().Get(m_request.GetSiteUrlWithLogin(), m_password);
    else if (m_user.empty() && !prompt)
    {
        // No login in the address: one typed earlier in this run, else one
        // the user keeps in Passwords for the site. Sent only when the site
        // asks for it.
        const CUrlParts site = m_request.GetUrlParts();
        if (!services.Prompts().Logins().Find(site, m_user, m_password))
            (void)FindStoredSiteLogin(services.Passwords(), site, m_user, m_password);
    }
    m_auth.ReadEnabledSchemes(services.Settings());
    m_auth.SetServer(parts.m_host, m_log);
    m_auth.SetRun(&services.Prompts().Logons(), &m_client.AbortFlag());
    if (!prompt)
    {
        const int sent = SendAcceptedLogin(CSessionLogins::EAcceptedBy::kServer, parts, parts.m_user, m_auth,
                                           m_user, m_password);
        if (sent != kResultOk)
            return sent;
    }
    if (m_viaHttpProxy)
    {
        std::string path;
        if (!ParseUrlToParts(m_client.GetProxyKey().c_str(), m_proxy, path, false))
            m_proxy = CUrlParts();
        const std::string named = m_proxy.m_user;
        if (!m_proxy.m_host.empty() && m_proxy.m_user.empty())
            (void)services.Prompts().Logins().Find(m_proxy, m_proxy.m_user, m_proxy.m_password);
        m_proxyAuth.ReadEnabledSchemes(services.Settings());
        m_proxyAuth.SetServer(m_proxy.m_host, m_log);
        m_proxyAuth.SetRun(&services.Prompts().Logons(), &m_client.AbortFlag());
        if (!m_proxy.m_host.empty())
        {
            const int sent = SendAcceptedLogin(CSessionLogins::EAcceptedBy::kProxy, m_proxy, named,
                                               m_proxyAuth, m_proxy.m_user, m_proxy.m_password);
            if (sent != kResultOk)
                return sent;
        }
    }
    if (m_post)
    {
        const int resolved = m_postBody.Resolve(m_spec.m_body, m_spec.m_bodyLength, m_log);
        if (resolved != kResultOk)
            return resolved;
    }
    GoTo(prompt ? EStep::kPrompt : EStep::kConnect);
    return kResultOk;
}

int CHttpClient::CExchange::SendAcceptedLogin(CSessionLogins::EAcceptedBy by, const CUrlParts& site,
                                              const std::string& named, CHttpAuthentication& auth,
                                              std::string& user, std::string& password)
{
    const CSessionLogins& logins = m_client.GetServices().Prompts().Logins();
    CSessionLogins::CAcceptedLogin accepted;
    const auto find = [&]
    {
        return logins.FindAccepted(by, site, m_request.GetPath(), accepted) &&
               (named.empty() ||
                (named == accepted.m_user && (password.empty() || password == accepted.m_password)));
    };
    if (!find())
        return kResultOk;
    if (by == CSessionLogins::EAcceptedBy::kServer && !accepted.m_inItsFolder)
    {
        if (!BeginTrial())
            return kResultStopped;
        // Another request may have settled the folder meanwhile.
        if (!find())
        {
            EndTrial();
            return kResultOk;
        }
        if (accepted.m_inItsFolder)
            EndTrial();
        else
        {
            m_challengedPath = m_request.GetPath();
            m_challengedRealm = accepted.m_realm;
        }
    }
    user = accepted.m_user;
    password = accepted.m_password;
    auth.UseBasic(user, password);
    return kResultOk;
}

bool CHttpClient::CExchange::BeginTrial()
{
    if (!m_trialSite.m_host.empty())
        return true;
    const CUrlParts site = m_request.GetUrlParts();
    if (!m_client.GetServices().Prompts().Logins().BeginAsking(site, m_client.AbortFlag()))
        return false;
    m_trialSite = site;
    return true;
}

void CHttpClient::CExchange::EndTrial()
{
    if (m_trialSite.m_host.empty())
        return;
    m_client.GetServices().Prompts().Logins().EndAsking(m_trialSite);
    m_trialSite = CUrlParts();
}

int CHttpClient::CExchange::Prompt()
{
    // Asking takes the site's turn, which a trial of this request may hold
    // (a handshake the server dropped for Basic).
    EndTrial();
    return AskLogin(m_request.GetUrlParts(), HttpHeaderName::kWwwAuthenticate, m_auth, m_user, m_password);
}

int CHttpClient::CExchange::AskLogin(const CUrlParts& site, std::string_view field, CHttpAuthentication& auth,
                                     std::string& user, std::string& password)
{
    // A prompt before the first request ("$" in the address) has no answer
    // at hand, and no realm.
    const bool refused = m_status == 401 || m_status == 407;
    const bool proxy = field == HttpHeaderName::kProxyAuthenticate;
    CLoginQuestion question;
    question.m_proxy = proxy;
    if (refused)
    {
        question.m_realm = proxy ? m_proxyRealm : m_challengedRealm;
        question.m_reason = proxy ? m_proxyRefusal : m_serverRefusal;
    }
    if (!proxy)
        question.m_path = m_request.GetPath();
    const int prompted = m_client.AskLogin(site, question, user, password, m_log);
    if (prompted != kResultOk)
    {
        if (!refused || m_client.IsAborted())
            return prompted;
        GoTo(EStep::kDone);
        return kResultOk;
    }
    // The user may have changed the enabled schemes meanwhile.
    auth.ReadEnabledSchemes(m_client.GetServices().Settings());
    GoTo(EStep::kConnect);
    return kResultOk;
}

int CHttpClient::CExchange::Connect()
{
    const int connected = m_client.ConnectForRequest(m_request, m_log);
    if (connected != kResultOk)
        return connected;
    m_onKeptConnection = m_client.m_connectionAnswered;
    GoTo(EStep::kSend);
    return kResultOk;
}

int CHttpClient::CExchange::Send()
{
    m_client.UpdateCookieHeader(m_request);
    const int64_t rangeEnd = m_spec.m_length == -1 ? -1 : m_spec.m_offset + m_spec.m_length - 1;
    const int64_t endOrLength = m_post ? m_postBody.GetLength() : rangeEnd;
    std::string text;
    int result = BuildHttpRequest(m_request, m_spec.m_method, m_viaHttpProxy, m_spec.m_offset, endOrLength,
                                  m_auth.Authorization(), text);
    if (result == kResultOk && m_viaHttpProxy)
        result = AddProxyAuthorization(text, m_proxyAuth.Authorization());
    if (result != kResultOk)
        return result;
    m_receivedBeforeSend = m_client.m_channel.ReceivedBytes();
    result = SendHeader(m_client.m_channel, text, m_log);
    if (result != kResultOk)
        return SendAgainOnNewConnection(result) ? kResultOk : result;
    if (!m_post)
    {
        GoTo(EStep::kReadAnswer);
        return kResultOk;
    }
    if (HasEarlyAnswer())
    {
        // The server spoke before it had the body: "100 Continue" lets the
        // body follow; any other answer is final, and the body is not sent.
        result = ReadResponseHeader(m_client.m_channel, m_client.m_receive, m_request, m_header, m_status,
                                    m_log, &m_client.GetServices().Cookies(), kReturnInterim);
        if (result != kResultOk)
            return result;
        m_client.m_connectionAnswered = true;
        if (m_status < 100 || m_status > 199)
        {
            if (!ServerProved())
                return kResultRemoteAccessDenied;
            // The server may still read what follows on this connection as
            // the body it announced: never send another request on it.
            m_client.m_channel.EndKeepAlive();
            JudgeAnswer();
            return kResultOk;
        }
    }
    result = m_postBody.Send(m_client.m_channel, m_log);
    if (result != kResultOk)
    {
        m_client.SetConnected(0);
        return result;
    }
    GoTo(EStep::kReadAnswer);
    return kResultOk;
}

int CHttpClient::CExchange::ReadAnswer()
{
    const int result = ReadResponseHeader(m_client.m_channel, m_client.m_receive, m_request, m_header,
                                          m_status, m_log, &m_client.GetServices().Cookies());
    if (result != kResultOk)
        return SendAgainOnNewConnection(result) ? kResultOk : result;
    m_client.m_connectionAnswered = true;
    if (!ServerProved())
        return kResultRemoteAccessDenied;
    JudgeAnswer();
    return kResultOk;
}

bool CHttpClient::CExchange::ServerProved()
{
    // A 407 never reached the server: its token is still unused.
    const bool serverAnswered = m_status != 401 && !(m_viaHttpProxy && m_status == 407);
    const bool proxyAnswered = m_viaHttpProxy && m_status != 407;
    const bool proved = (!serverAnswered || m_auth.CheckFinalAnswer(m_header)) &&
                        (!proxyAnswered || m_proxyAuth.CheckFinalAnswer(m_header));
    if (!proved)
    {
        m_client.SetConnected(0);
        return false;
    }
    if (serverAnswered)
        m_auth.EndTokenExchange();
    if (proxyAnswered)
        m_proxyAuth.EndTokenExchange();
    return true;
}

bool CHttpClient::CExchange::SendAgainOnNewConnection(int result)
{
    // A time-out is the server's slowness, not a closed connection: waiting
    // it out again would double the wait.
    if (m_post || !m_onKeptConnection || result == kResultStopped || result == kResultTimeout ||
        m_client.IsAborted() || m_client.m_channel.ReceivedBytes() != m_receivedBeforeSend)
        return false;
    LogFormat(m_log, kLogStatus, "Sending the request again on a new connection.");
    m_client.SetConnected(0);
    m_onKeptConnection = false;
    GoTo(EStep::kConnect);
    return true;
}

void CHttpClient::CExchange::JudgeAnswer()
{
    // The location is looked for only where it can matter: on a 3xx.
    std::string location;
    if (m_status >= 300 && m_status <= 399 && FindHttpHeader(m_header, HttpHeaderName::kLocation, location) &&
        !location.empty())
        GoTo(EStep::kRedirect);
    else if (m_status == 401)
        GoTo(EStep::kAuthenticate);
    else if (m_status == 407 && m_viaHttpProxy)
        GoTo(EStep::kProxyAuthenticate);
    else if (m_status == 304)
        GoTo(EStep::kDone); // never has a body: nothing to read past
    else if (m_status != 200 && m_status != 206)
        GoTo(EStep::kDiscardBody);
    else
        GoTo(EStep::kDone);
}

int CHttpClient::CExchange::Redirect()
{
    if (m_redirects == kMaxRedirects)
    {
        m_client.SetConnected(0);
        return kResultTooManyRedirects;
    }
    ++m_redirects;
    // A body that cannot be read past leaves the connection out of step.
    if (!m_head && ReadBodyToLog() != kResultOk)
        m_client.SetConnected(0);
    std::string location;
    FindHttpHeader(m_header, HttpHeaderName::kLocation, location);
    // The connection carries the next request, this exchange's or the
    // caller's (a redirect handed back, LI_FLAG_REDIRECTS_TO_CALLER), as
    // far as the server allows.
    UpdateKeepAlive(m_client.m_channel, m_header);
    const int result = m_client.HandleRedirect(m_request, location, m_log);
    if (result != kResultOk)
        return result;
    GoTo(EStep::kConnect);
    return kResultOk;
}

int CHttpClient::CExchange::Authenticate()
{
    const CHttpChallenges challenges(m_header, HttpHeaderName::kWwwAuthenticate);
    m_challengedPath = m_request.GetPath();
    m_challengedRealm = challenges.Realm();
    m_loginReason.clear();
    const int taken = TakeLoginForRealm(challenges);
    if (taken != kResultOk)
        return taken;
    const int answered = AnswerChallenge(m_auth, challenges, m_user, m_password, EStep::kPrompt);
    // What the run knows about the realm's logins says more than the 401.
    m_serverRefusal = m_loginReason.empty() ? m_auth.RefusalReason() : m_loginReason;
    return answered;
}

int CHttpClient::CExchange::TakeLoginForRealm(const CHttpChallenges& challenges)
{
    CSessionLogins& logins = m_client.GetServices().Prompts().Logins();
    const CUrlParts site = m_request.GetUrlParts();
    logins.NoteChallenge(site, m_challengedPath, m_challengedRealm);
    const bool refused = m_auth.GetScheme() == CHttpAuthentication::kSchemeBasic && m_auth.IsAuthenticated();
    if (refused)
    {
        // A login the realm accepted in a folder above is good: refused
        // below, it is only not allowed there (a folder for fewer users),
        // and stays where it was accepted (typed again there, too). Refused
        // in the folder that accepted it, its password changed.
        CSessionLogins::CAcceptedLogin accepted;
        if (logins.IsNotAllowed(site, m_challengedPath, m_user, m_password) ||
            (logins.FindAccepted(CSessionLogins::EAcceptedBy::kServer, site, m_challengedPath, accepted) &&
             !accepted.m_inItsFolder && accepted.m_realm == m_challengedRealm && accepted.m_user == m_user &&
             accepted.m_password == m_password))
        {
            logins.NoteNotAllowed(site, m_challengedPath, m_user, m_password);
            m_loginReason = NotAllowedReason(m_user);
        }
        else
            logins.NoteRefused(site, m_challengedRealm, m_user, m_password);
    }
    // The trial is over either way; the prompt step (after a refusal) takes
    // the turn again to ask.
    EndTrial();
    if (refused || !ChooseLoginForRealm(site) || !challenges.OffersOnly("Basic"))
        return kResultOk;
    if (!BeginTrial())
        return kResultStopped;
    if (!ChooseLoginForRealm(site))
        EndTrial();
    return kResultOk;
}

bool CHttpClient::CExchange::ChooseLoginForRealm(const CUrlParts& site)
{
    const CSessionLogins& logins = m_client.GetServices().Prompts().Logins();
    std::string user;
    std::string password;
    CSessionLogins::EFoundLogin found = logins.FindForRealm(site, m_challengedRealm, user, password);
    const auto notAllowed = [&](const std::string& name, const std::string& secret)
    {
        if (!logins.IsNotAllowed(site, m_challengedPath, name, secret))
            return false;
        m_loginReason = NotAllowedReason(name);
        return true;
    };
    if (found != CSessionLogins::EFoundLogin::kNone && notAllowed(user, password))
        found = CSessionLogins::EFoundLogin::kNone;
    if (site.m_user.empty() && found != CSessionLogins::EFoundLogin::kNone)
    {
        m_user = user;
        m_password = password;
    }
    else if (logins.IsRefused(site, m_challengedRealm, m_user, m_password))
    {
        m_user.clear();
        m_password.clear();
    }
    else if (notAllowed(m_user, m_password))
    {
        m_user.clear();
        m_password.clear();
    }
    // With no login left, the prompt asks again because of the refusal.
    if (m_user.empty() && m_loginReason.empty() && logins.RefusedAny(site, m_challengedRealm))
        m_loginReason = "the realm refused the password";
    const bool acceptedThere =
        found == CSessionLogins::EFoundLogin::kAcceptedThere && m_user == user && m_password == password;
    return !m_user.empty() && !acceptedThere;
}

int CHttpClient::CExchange::ProxyAuthenticate()
{
    // The proxy's prompt may take the turn of its own site.
    EndTrial();
    m_proxyChallenged = true;
    const CHttpChallenges challenges(m_header, HttpHeaderName::kProxyAuthenticate);
    m_proxyRealm = challenges.Realm();
    const int answered =
        AnswerChallenge(m_proxyAuth, challenges, m_proxy.m_user, m_proxy.m_password, EStep::kProxyPrompt);
    m_proxyRefusal = m_proxyAuth.RefusalReason();
    return answered;
}

int CHttpClient::CExchange::AnswerChallenge(CHttpAuthentication& auth, const CHttpChallenges& challenges,
                                            const std::string& user, const std::string& password, EStep prompt)
{
    UpdateKeepAlive(m_client.m_channel, m_header);
    if (!m_head)
    {
        const int result = ReadBodyToLog();
        if (result != kResultOk)
            return result;
    }
    const bool handshake = auth.IsConnectionHandshake();
    switch (auth.OnUnauthorized(challenges, user, password))
    {
    case CHttpAuthentication::kRetry:
        GoTo(EStep::kConnect);
        break;
    case CHttpAuthentication::kPrompt:
        // The next handshake starts on a new connection: one that failed
        // there is remembered with it, and the next is refused unheard.
        if (handshake)
            m_client.SetConnected(0);
        GoTo(prompt);
        break;
    case CHttpAuthentication::kGiveUp:
        GoTo(EStep::kDone);
        break;
    }
    return kResultOk;
}

int CHttpClient::CExchange::ProxyPrompt()
{
    return AskLogin(m_proxy, HttpHeaderName::kProxyAuthenticate, m_proxyAuth, m_proxy.m_user,
                    m_proxy.m_password);
}

int CHttpClient::CExchange::DiscardBody()
{
    if (!m_head)
    {
        const int result = ReadBodyToLog();
        if (result != kResultOk)
            return result;
    }
    GoTo(EStep::kDone);
    return kResultOk;
}

void CHttpClient::CExchange::Finish()
{
    // Why a login did not pass, for the link's Information page.
    const std::string refusal =
        m_status == 401 ? m_serverRefusal : m_status == 407 && m_viaHttpProxy ? m_proxyRefusal : std::string();
    m_request.SetString(LI_AUTH_REFUSAL, refusal.c_str());
    if ((m_status == 200 || m_status == 206) && m_auth.IsAuthenticated())
    {
        m_client.SetLogin(m_user, m_password);
        StoreLoginOnItem(m_request, m_user, m_password);
    }
    // Any answer but a new challenge shows the Basic login passed.
    CSessionLogins& logins = m_client.GetServices().Prompts().Logins();
    const auto passed = [](const CHttpAuthentication& auth)
    { return auth.GetScheme() == CHttpAuthentication::kSchemeBasic && auth.IsAuthenticated(); };
    if (!m_challengedPath.empty() && m_status != 401 && m_status != 407 && passed(m_auth))
        logins.RememberAccepted(CSessionLogins::EAcceptedBy::kServer, m_request.GetUrlParts(),
                                m_challengedPath, m_challengedRealm, m_user, m_password);
    // A Negotiate or NTLM login the server took (one in the address, say)
    // serves the site's other pages as a Basic one serves its realm: they
    // find it before the user's own tickets, and share its one logon.
    const bool sspi = m_auth.GetScheme() == CHttpAuthentication::kSchemeNegotiate ||
                      m_auth.GetScheme() == CHttpAuthentication::kSchemeNtlm;
    if (sspi && m_auth.IsAuthenticated() && m_status != 401 && !m_user.empty())
        logins.Remember(m_request.GetUrlParts(), m_challengedRealm, m_user, m_password);
    if (m_proxyChallenged && m_status != 407 && passed(m_proxyAuth))
        logins.RememberAccepted(CSessionLogins::EAcceptedBy::kProxy, m_proxy, std::string(), std::string(),
                                m_proxy.m_user, m_proxy.m_password);
    // Only now do the requests waiting for the trial find what it showed.
    EndTrial();
    UpdateKeepAlive(m_client.m_channel, m_header);
}

int CHttpClient::CExchange::ReadBodyToLog()
{
    return ::ReadBodyToLog(m_client.m_channel, m_client.m_receive, m_header, m_log, m_logDetails);
}

bool CHttpClient::CExchange::HasEarlyAnswer()
{
    if (m_client.m_receive.GetLength() > 0)
        return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kEarlyAnswerWaitMs);
    char peek[kIdleProbePeekBytes];
    CConnection& connection = m_client.m_connection;
    for (int look = 0; look < kEarlyAnswerLooks && !m_client.IsAborted(); ++look)
    {
        // Through the TLS layer: session tickets are no answer.
        if (connection.PeekNoWait(peek, sizeof peek) != 0)
            return true; // an answer, or a closed connection the reader reports
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        int size = sizeof peek;
        if (connection.WaitData(peek, &size, static_cast<int>(left)) != 0)
            return true;
        if (size == 0)
            return false;
    }
    return false;
}

int CHttpClient::SendRequest(CLinkItem& request, const CHttpRequestSpec& spec, CByteBuffer& header,
                             int& status, ITransferLog* log)
{
    return CExchange(*this, request, spec, header, status, log).Run();
}
