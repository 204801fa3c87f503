#include "transfer/http/HttpClient.h"

#include "foundation/links/LinkItem.h"
#include "foundation/links/UrlParts.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/CookieStore.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/text/StreamInterface.h"
#include "platform/core/Text.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "transfer/base/OptionalLog.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferProgress.h"
#include "transfer/client/LinkLocation.h"
#include "transfer/client/RetryPolicy.h"
#include "transfer/client/ServerDateText.h"
#include "transfer/http/HttpResponseHeader.h"
#include "transfer/http/ParseResponseHeaders.h"
#include "transfer/http/ReadBody.h"
#include "transfer/http/ReadResponseHeader.h"
#include "transfer/net/IdleConnectionProbe.h"
#include "transfer/net/ProxySelection.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace
{
// The status line: the header's first line without trailing white space.
std::string StatusLineOf(const CByteBuffer& header)
{
    const char* text = reinterpret_cast<const char*>(header.GetData());
    size_t n = 0;
    const size_t length = text ? size_t(header.GetLength()) : 0;
    while (n < length && text[n] != '\n' && text[n] != '\0')
        ++n;
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r'))
        --n;
    return std::string(text ? text : "", n);
}

// What a refusal for now names as its pause: -1 for none, else the seconds
// of its Retry-After (a number, or an HTTP date), at most
// CSitePaces::kMaxPauseSeconds. -2 when the answer is no such refusal: a
// refusal is 429, or 503 with a Retry-After (a 503 without one is an
// outage, not a request to come back later).
constexpr int kNoRefusal = -2;
int RefusalPauseSeconds(int status, const CByteBuffer& header)
{
    if (status != 429 && status != 503)
        return kNoRefusal;
    std::string value;
    const bool given = FindHttpHeader(header, "Retry-After:", value);
    if (!given && status == 503)
        return kNoRefusal;
    int64_t seconds = -1;
    value = Trim(value);
    if (!value.empty() &&
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        seconds = value.size() > 9 ? CSitePaces::kMaxPauseSeconds : std::stoll(value);
    else if (COleDateTime date; !value.empty() && ParseDateText(value, date))
    {
        time_t when = 0;
        if (date.ToTimeT(when, false)) // an HTTP date is in GMT
            seconds = std::max<int64_t>(0, int64_t(when) - int64_t(std::time(nullptr)));
    }
    return static_cast<int>(std::min<int64_t>(seconds, CSitePaces::kMaxPauseSeconds));
}

// The error line and code of a final status that is no success. A HEAD
// takes any 2xx for an answer (headOnly); a download has no body to take
// from a 2xx other than 200 and 206.
int StatusFailure(int status, bool headOnly, ITransferLog* log)
{
    if (status == 401)
    {
        LogFormat(log, kLogError, "401 access denied.");
        return kResultRemoteAccessDenied;
    }
    if (status == 404)
    {
        LogFormat(log, kLogError, "404 not found.");
        return kResultRemoteNotFound;
    }
    LogFormat(log, kLogError, "Server returned error: %d.", status);
    if (headOnly && status >= 200 && status <= 299)
        return kResultOk;
    if (status >= 400 && status <= 499)
        return kResultHttp4xx;
    if (status >= 500 && status <= 599)
        return kResultHttp5xx;
    return kResultHttpError;
}
} // namespace

CHttpClient::CChannel::CChannel(CHttpClient& owner)
    : CConnectionHttpChannel(owner.m_connection), m_owner(owner)
{
}

bool CHttpClient::CChannel::IsAborted() const
{
    return m_owner.IsAborted();
}

void CHttpClient::CChannel::Drop()
{
    m_owner.SetConnected(0);
}

void CHttpClient::CChannel::EndKeepAlive()
{
    // The rest of the response is still read; the next Connect sees the
    // flag down and opens a new connection.
    m_owner.CProtocolClient::SetConnected(0);
}

int CHttpClient::CChannel::TimeoutMs() const
{
    return m_owner.m_timeoutMs;
}

ITrafficObserver* CHttpClient::CChannel::TrafficObserver() const
{
    return m_owner.GetTrafficObserver();
}

CHttpClient::CHttpClient(int kind) : CProtocolClient(kind), m_channel(*this)
{
    m_receive.SetGrowStep(256);
    m_connection.SetAbortFlag(&AbortFlag());
}

CHttpClient::~CHttpClient()
{
    m_connection.Close();
}

int CHttpClient::SetConnected(int value)
{
    const int old = CProtocolClient::SetConnected(value);
    if (value == 0)
        m_connection.Close();
    return old;
}

void CHttpClient::Close()
{
    SetAborted(1);
    m_connection.Close();
    CProtocolClient::Close();
}

void CHttpClient::Abort()
{
    SetAborted(1);
    m_connection.CloseSocket();
    CProtocolClient::Close();
}

bool CHttpClient::CheckIdleConnection()
{
    return CheckConnection(true, nullptr);
}

bool CHttpClient::CheckConnection(bool probe, ITransferLog* log)
{
    if (!probe || !IsConnected())
    {
        if (!IsConnected())
            m_connection.Close();
        return IsConnected();
    }
    std::string stray;
    switch (ProbeIdleConnection(m_connection, stray))
    {
    case IdleProbeResult::Quiet:
        return true;
    case IdleProbeResult::Closed:
        SetConnected(0);
        return false;
    case IdleProbeResult::Stray:
        break;
    }
    if (stray.empty())
        return true;
    if (log)
        log->AppendLine(kLogReceived, stray);
    LogFormat(log, kLogError, "Trashed response received.");
    SetConnected(0);
    return false;
}

void CHttpClient::OfferAcceptedProxyLogin(std::string& proxy)
{
    m_connection.SetProxyBasicAtOnce(false);
    m_connection.SetProxyBasicAccepted(false);
    CUrlParts parts;
    std::string path;
    if (IsDirectProxy(proxy) || !ParseUrlToParts(proxy.c_str(), parts, path, false))
        return;
    CSessionLogins::CAcceptedLogin accepted;
    if (!GetServices().Prompts().Logins().FindAccepted(CSessionLogins::EAcceptedBy::kProxy, parts,
                                                       std::string(), accepted) ||
        (!parts.m_user.empty() && (parts.m_user != accepted.m_user ||
                                   (!parts.m_password.empty() && parts.m_password != accepted.m_password))))
        return;
    parts.m_user = accepted.m_user;
    parts.m_password = accepted.m_password;
    proxy = ComposeUrlFromParts(parts, "", true);
    m_connection.SetProxyBasicAtOnce(true);
}

int CHttpClient::AskProxyLogin(std::string& proxy, ITransferLog* log)
{
    CUrlParts parts;
    std::string path;
    if (!ParseUrlToParts(proxy.c_str(), parts, path, false))
        return kResultInvalidParameter;
    std::string user = parts.m_user;
    std::string password = parts.m_password;
    CLoginQuestion question;
    question.m_proxy = true;
    question.m_realm = m_connection.GetProxyRealm();
    question.m_reason = m_connection.GetProxyRefusal();
    const int asked = AskLogin(parts, question, user, password, log);
    if (asked != kResultOk)
        return asked;
    parts.m_user = user;
    parts.m_password = password;
    proxy = ComposeUrlFromParts(parts, "", true);
    return kResultOk;
}

int CHttpClient::AskLogin(const CUrlParts& site, const CLoginQuestion& question, std::string& user,
                          std::string& password, ITransferLog* log)
{
    const std::string& realm = question.m_realm;
    CSessionLogins& logins = GetServices().Prompts().Logins();
    if (!logins.BeginAsking(site, AbortFlag()))
        return kResultStopped;
    struct CTurn
    {
        CSessionLogins& logins;
        const CUrlParts& site;
        ~CTurn() { logins.EndAsking(site); }
    } turn{logins, site};
    std::string typedUser;
    std::string typedPassword;
    if (logins.FindForRealm(site, realm, typedUser, typedPassword) != CSessionLogins::EFoundLogin::kNone &&
        (typedUser != user || typedPassword != password) &&
        (question.m_path.empty() || !logins.IsNotAllowed(site, question.m_path, typedUser, typedPassword)))
    {
        user = typedUser;
        password = typedPassword;
        return kResultOk;
    }
    CUrlParts named = site;
    named.m_user.clear();
    named.m_password.clear();
    std::string prompt = (question.m_proxy ? "Proxy " : "") + ComposeUrlFromParts(named, "", false);
    if (!realm.empty())
        prompt += ", realm \"" + realm + "\"";
    if (!question.m_reason.empty())
        prompt += ": " + question.m_reason;
    password.clear();
    const int prompted = PromptCredentials(prompt, user, password, log);
    if (prompted == kResultOk)
        logins.Remember(site, realm, user, password);
    return prompted;
}

int CHttpClient::Connect(CLinkItem& request, ITransferLog* log)
{
    m_justConnected = false;
    if (IsAborted())
        return kResultStopped;
    if (CheckConnection(true, log))
    {
        // Bytes left over from the last response mean the connection is out
        // of step with our requests: never reuse it then.
        if (m_receive.GetLength() == 0)
        {
            m_justConnected = true;
            return kResultOk;
        }
        SetConnected(0);
    }
    // A new connection to a site that paused its requests waits for the
    // pause first: a connection opened at once would sit idle through it
    // (and be closed by the server meanwhile). A check that the site's
    // standing refusal answers needs none.
    {
        int status = 0;
        CByteBuffer answer;
        CRefusal standing;
        if (StandingRefusal(request, status, answer, standing))
            return kResultOk;
    }
    if (WaitForSiteTurn(request, log) != kResultOk)
        return kResultStopped;
    m_receive.SetLength(0);
    m_receive.SetReadPos(0);
    m_timeoutMs = ConnectionTimeoutMs(GetServices().Settings());
    m_connection.SetTimeout(m_timeoutMs);
    m_connection.SetAddressMemory(GetServices().m_addressMemory);
    m_connection.SetAuthenticationSettings(&GetServices().Settings());
    m_connection.SetSecurityLogons(&GetServices().Prompts().Logons());
    const CUrlParts parts = request.GetUrlParts();
    std::string proxy = GetProxyKey();
    OfferAcceptedProxyLogin(proxy);
    // Only a tunnel that meets a proxy's challenge says why it failed.
    m_connection.SetProxyRefusal(std::string(), std::string());
    while (!m_connection.ConnectViaProxy(parts.m_host.c_str(), parts.m_port, proxy.c_str(), log))
    {
        m_connection.CloseSocket();
        const int error = m_connection.GetLastError();
        // Why a tunnelling proxy's login did not pass, for the link.
        request.SetString(LI_AUTH_REFUSAL, m_connection.GetProxyRefusal().c_str());
        // Asked again after every refused answer, until the user cancels.
        if (error != kResultRemoteAccessDenied || IsAborted())
            return error ? error : kResultControlClosed;
        const int asked = AskProxyLogin(proxy, log);
        if (asked != kResultOk)
        {
            // Dismissed or unanswered: the proxy's refusal stands, and ends
            // this request alone.
            return IsAborted() ? kResultStopped : kResultRemoteAccessDenied;
        }
        // A login just typed waits for the proxy's challenge again.
        m_connection.SetProxyBasicAtOnce(false);
    }
    if (m_connection.GetProxyBasicAccepted())
    {
        CUrlParts accepted;
        std::string path;
        if (ParseUrlToParts(proxy.c_str(), accepted, path, false))
            GetServices().Prompts().Logins().RememberAccepted(CSessionLogins::EAcceptedBy::kProxy, accepted,
                                                              std::string(), std::string(), accepted.m_user,
                                                              accepted.m_password);
    }
    if (GetProtocol() == 2)
    {
        int method = 1;
        GetServices().Settings().GetInt(SETTING_CONNECTIONS_SSL_TLS_VERSION, method);
        if (method < 0 || method > 3)
            method = 1;
        if (!m_connection.StartSsl(method, log, this))
        {
            m_connection.CloseSocket();
            // A stop while the user was asked about the certificate is a stop.
            if (IsAborted())
                return kResultStopped;
            return m_connection.GetLastError() ? m_connection.GetLastError() : kResultSslStart;
        }
    }
    if (IsAborted())
        return kResultStopped;
    CProtocolClient::SetConnected(1);
    m_connectionAnswered = false;
    m_justConnected = true;
    return kResultOk;
}

int CHttpClient::ConnectForRequest(CLinkItem& request, ITransferLog* log)
{
    if (std::exchange(m_justConnected, false) && IsConnected() && m_receive.GetLength() == 0 && !IsAborted())
        return kResultOk;
    const int result = Connect(request, log);
    m_justConnected = false;
    return result;
}

int CHttpClient::Upload(CLinkItem&, ITransferLog*, ITransferProgress*)
{
    return IsAborted() ? kResultStopped : kResultNotSupported;
}

void CHttpClient::StoreStatusLine(CLinkItem& request, const CByteBuffer& header)
{
    request.SetString(LI_STATUS_LINE, StatusLineOf(header).c_str());
}

CSitePaces& CHttpClient::SitePaces()
{
    CSitePaces* shared = GetServices().m_sitePaces;
    return shared ? *shared : m_ownPaces;
}

bool CHttpClient::StandingRefusal(const CLinkItem& request, int& status, CByteBuffer& header, CRefusal& refusal)
{
    // A check does not wait for a site that has refused everything for
    // longer than it waits for any site: while the site's pause runs, the
    // site's last answer is the link's too, and nothing is sent.
    return request.TestFlag(LI_FLAG_NO_ANSWER_IS_FINAL) &&
           SitePaces().GetStandingRefusal(request.GetSiteUrl(), status, header, refusal.m_seconds,
                                          refusal.m_refusingForMs) &&
           CRetryPolicy::IsPastBound(refusal, ConnectionTimeoutMs(GetServices().Settings()));
}

int CHttpClient::WaitForSiteTurn(const CLinkItem& request, ITransferLog* log)
{
    CSitePaces& paces = SitePaces();
    const std::string site = request.GetSiteUrl();
    // Another client's refusal may lengthen the pause while this one waits.
    for (bool logged = false;;)
    {
        const int64_t waitMs = paces.WaitMs(site, m_lastRequest);
        if (waitMs <= 0)
            return kResultOk;
        if (!logged && waitMs >= 100)
            LogMessage(log, kLogStatus, kMessageWaitingMilliseconds, static_cast<int>(waitMs));
        logged = true;
        if (WaitAbortable(waitMs) != kResultOk)
            return kResultStopped;
    }
}

int CHttpClient::SendAtSitePace(CLinkItem& request, const CHttpRequestSpec& spec, CByteBuffer& header,
                                int& status, ITransferLog* log)
{
    SetLastRefusal(CRefusal());
    CRefusal standing;
    if (StandingRefusal(request, status, header, standing))
    {
        LogFormat(log, kLogStatus,
                  "The site has refused every request for %d s and asks for %d s more: its last answer stands.",
                  static_cast<int>(standing.m_refusingForMs / 1000), standing.m_seconds);
        LogResponseHeader(header, log);
        SetLastRefusal(standing);
        return kResultOk;
    }
    if (WaitForSiteTurn(request, log) != kResultOk)
        return kResultStopped;
    CSitePaces& paces = SitePaces();
    const std::string site = request.GetSiteUrl();
    m_lastRequest = CSitePaces::Clock::now();
    const int result = SendRequest(request, spec, header, status, log);
    if (result != kResultOk)
        return result;
    const int asked = RefusalPauseSeconds(status, header);
    if (asked == kNoRefusal)
    {
        paces.Answered(site);
        return kResultOk;
    }
    CRefusal refusal;
    refusal.m_refusingForMs = paces.RefusingForMs(site);
    refusal.m_seconds = paces.Refused(site, asked, status, header);
    SetLastRefusal(refusal);
    LogFormat(log, kLogStatus, "Server asks to slow down (%d): no request to the site for %d s.", status,
              refusal.m_seconds);
    // Nothing goes over this connection before the pause is over.
    SetConnected(0);
    return kResultOk;
}

int CHttpClient::GetRemoteFileInfo(CLinkItem& request, ITransferLog* log)
{
    if (IsAborted())
        return kResultStopped;
    CByteBuffer header;
    int status = 0;
    int result = SendAtSitePace(request, CHttpRequestSpec{.m_method = "HEAD"}, header, status, log);
    if (result != kResultOk)
        return result;
    if (CRetryPolicy::AsksHeadErrorWithGet(status, GetLastRefusal()))
    {
        // Many servers, application servers and CDNs answer HEAD with an
        // error (405, 501, but also 403 or 404) and GET with the file: a
        // link is called broken only once a GET says so too. Only the GET's
        // header is wanted: the body of a success is left unread, so that
        // connection cannot serve another request and goes; an error page's
        // body was read away by the exchange (within its cap), and the
        // connection stays for the site's next link.
        LogFormat(log, kLogStatus, "HEAD answered %d, asking with GET.", status);
        status = 0;
        result = SendAtSitePace(request, CHttpRequestSpec{.m_method = "GET"}, header, status, log);
        if (result != kResultOk || status == 200 || status == 206)
            SetConnected(0);
        if (result != kResultOk)
            return result;
    }
    StoreStatusLine(request, header);
    SResponseLengths lengths;
    ParseResponseHeaders(status, request, header, lengths);
    return status == 200 ? kResultOk : StatusFailure(status, true, log);
}

int CHttpClient::CheckDownloadStatus(CLinkItem& request, int status, const CByteBuffer& header, bool chunked,
                                     int64_t offset, int64_t& length, int64_t& size, bool& fromZero,
                                     ITransferLog* log)
{
    SResponseLengths lengths;
    const int parsed = ParseResponseHeaders(status, request, header, lengths);
    size = lengths.m_size;
    if (status == 304 && (request.Has(LI_IF_NONE_MATCH) || request.Has(LI_IF_MODIFIED_SINCE)))
    {
        LogFormat(log, kLogStatus, "Not modified on the server: the local file is kept.");
        request.SetInt(LI_NOT_MODIFIED, 1);
        return kResultOk;
    }
    if (status == 200)
    {
        if (offset != 0 && !request.GetStringValue(LI_IF_RANGE).empty())
        {
            // If-Range said the partial is of another version: this is the
            // whole new file.
            LogFormat(log, kLogStatus, "The file changed on the server: downloading it from the start.");
            fromZero = true;
        }
        else if (offset != 0)
        {
            SetConnected(0);
            LogFormat(log, kLogError, "Incorrect offset returned: %I64d, expected: %I64d", int64_t(0),
                      offset);
            return kResultBadResumeOffset;
        }
    }
    else if (status == 206)
    {
        if (chunked)
        {
            SetConnected(0);
            LogMessage(log, kLogError, kMessageProtocolError,
                       "HTTP, chunked in partial content is not supported.");
            return kResultProtocolError;
        }
        if (parsed != kResultOk)
        {
            SetConnected(0);
            LogMessage(log, kLogError, kMessageProtocolError, "HTTP, incorrect or unknown byte range.");
            return kResultProtocolError;
        }
        if (lengths.m_rangeStart != offset)
        {
            SetConnected(0);
            LogFormat(log, kLogError, "Incorrect offset returned: %I64d, expected: %I64d",
                      lengths.m_rangeStart, offset);
            return kResultBadResumeOffset;
        }
    }
    else
    {
        // The request exchange has read the body of this answer away already.
        return StatusFailure(status, false, log);
    }
    if (parsed != kResultOk)
    {
        // A Content-Length that does not read cannot delimit the body.
        SetConnected(0);
        LogMessage(log, kLogError, kMessageProtocolError, "HTTP, invalid Content-Length.");
        return kResultProtocolError;
    }
    if (!chunked && lengths.m_contentLength >= 0 && length == -1)
        length = lengths.m_contentLength;
    return kResultOk;
}

int CHttpClient::Download(CLinkItem& request, StreamInterface& sink, int64_t offset, int64_t length,
                          ITransferLog* log, ITransferProgress* meter)
{
    if (IsAborted())
        return kResultStopped;
    int bodyLength = 0;
    const uint8_t* body = request.GetBlobData(LI_POST_DATA, bodyLength);
    const bool post = body != nullptr;
    // The body pointer is valid only until the entry changes; the request
    // loop writes other properties only, so a copy keeps it safe anyway.
    const std::string bodyCopy(post ? reinterpret_cast<const char*>(body) : "",
                               post ? size_t(bodyLength) : 0);
    CByteBuffer header;
    int status = 0;
    const CHttpRequestSpec spec{.m_method = post ? "POST" : "GET",
                                .m_offset = offset,
                                .m_length = length,
                                .m_body = post ? reinterpret_cast<const uint8_t*>(bodyCopy.data()) : nullptr,
                                .m_bodyLength = static_cast<int>(bodyCopy.size())};
    request.Remove(LI_NOT_MODIFIED);
    int result = SendAtSitePace(request, spec, header, status, log);
    if (result != kResultOk)
        return result;
    StoreStatusLine(request, header);
    int64_t size = -1;
    const bool chunked = IsChunkedBody(header);
    bool fromZero = false;
    result = CheckDownloadStatus(request, status, header, chunked, offset, length, size, fromZero, log);
    if (result != kResultOk || request.Has(LI_NOT_MODIFIED))
        return result;
    if (fromZero)
    {
        if (sink.Seek(0, 0) != 0)
        {
            SetConnected(0);
            return kResultBadResumeOffset;
        }
        if (meter)
            meter->Begin(0, size);
    }
    if (size >= 0 && meter)
        meter->SetTotal(size);
    LogFormat(log, kLogStatus, "Downloading HTTP body.");
    return ReadBody(m_channel, m_receive, sink, length, chunked, log, meter,
                    ReadForLinksLimit(request, fromZero ? 0 : offset));
}

void CHttpClient::UpdateCookieHeader(CLinkItem& request)
{
    if (!request.TestBit(LI_REQUEST_OPTIONS, LI_OPTION_SEND_COOKIES))
        return;
    const CUrlParts parts = request.GetUrlParts();
    std::string host = parts.m_host;
    if (host.find('.') == std::string::npos)
        host += ".local";
    std::string path = request.GetPath();
    if (path.empty())
        path = "/";
    std::string cookies;
    GetServices().Cookies().GetCookieHeader(host, path, parts.m_scheme == URL_SCHEME_HTTPS, cookies);
    request.SetString(LI_COOKIES, cookies.c_str());
}

int CHttpClient::HandleRedirect(CLinkItem& request, const std::string& location, ITransferLog*)
{
    if (IsAborted())
        return kResultStopped;
    // The URL this pass asked for: its path is the redirect path of an
    // earlier redirect when there was one.
    const std::string base = request.GetRequestUrlText(true, false);
    // A "file:" location names a file of this machine: it is handed on as
    // the server wrote it, never resolved (that would turn "file://host/x"
    // into the local "/host/x"), for the caller to refuse.
    if (StartsWithNoCase(Trim(location), "file:"))
    {
        request.SetString(LI_REDIRECT_URL, location.c_str());
        SetConnected(0);
        return kResultRedirectOutside;
    }
    // Relative, network-path ("//host/x") and absolute locations alike, in
    // any letter case, white space and fragment dropped, as browsers read them.
    const std::string resolved = ResolveLinkPath(base, location, false);
    CUrlParts from;
    CUrlParts to;
    std::string fromPath;
    std::string toPath;
    const bool same = !resolved.empty() && ParseUrlToParts(base.c_str(), from, fromPath, true) &&
                      ParseUrlToParts(resolved.c_str(), to, toPath, true) && IsSameSite(from, to);
    if (same)
    {
        const std::string path = toPath.empty() ? "/" : toPath;
        if (!request.TestFlag(LI_FLAG_REDIRECTS_TO_CALLER))
        {
            request.SetString(LI_REDIRECT_PATH, path.c_str());
            return kResultOk;
        }
        // The caller asks for the target as a request of its own, with the
        // login this one had, on this connection when the server keeps it.
        request.SetString(LI_REDIRECT_URL, ComposeUrlFromParts(request.GetUrlParts(), path, true).c_str());
        return kResultRedirectOutside;
    }
    // Another site, or another scheme on this one: the caller follows it.
    // A relative location is handed on resolved, as the caller no longer
    // knows which path it was relative to.
    request.SetString(LI_REDIRECT_URL, (resolved.empty() ? location : resolved).c_str());
    SetConnected(0);
    return kResultRedirectOutside;
}
