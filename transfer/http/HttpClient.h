#pragma once
// CHttpClient: the protocol client for HTTP and HTTPS (and for FTP URLs
// fetched through an HTTP proxy). The site connection pool keeps one per
// connection slot; transfer jobs drive it through CProtocolClient. All
// requests of one client go over its one CConnection, which stays open
// between requests while the server allows keep-alive.
//
// The heart of the client is SendRequest, the request exchange: it sends one
// request and repeats it for credentials typed by the user, Negotiate, NTLM
// and Basic authentication and redirects on the same site, until it has a
// final response header. The pieces it is built from live in their own
// files: request composition (HttpRequestHeader.h), sending (HttpSend.h),
// reading headers and bodies (ReadResponseHeader.h, ReadBody.h), storing the
// header values (ParseResponseHeaders.h), keep-alive (HttpKeepAlive.h), the
// POST body (HttpPostBody.h) and the authentication steps
// (HttpAuthentication.h).
//
// Threads: a client runs on one pool thread at a time. Abort and Close may
// come from another thread; they only raise the abort flag and close the
// socket, which makes a blocked receive or send return.

#include "foundation/text/ByteBuffer.h"
#include "transfer/client/ProtocolClient.h"
#include "transfer/client/SitePaces.h"
#include "transfer/http/HttpChannel.h"
#include "transfer/net/Connection.h"

#include <chrono>
#include <cstdint>
#include <string>

class CLinkItem;
class CUrlParts;

// What SendRequest asks for besides the item's URL and properties.
struct CHttpRequestSpec
{
    // "GET", "HEAD" or "POST".
    const char* m_method = "GET";
    // The byte range: from m_offset, m_length bytes (-1: to the end).
    int64_t m_offset = 0;
    int64_t m_length = -1;
    // A POST body as given in LI_POST_DATA (the "data:" and "file:" forms
    // are resolved by the exchange).
    const uint8_t* m_body = nullptr;
    int m_bodyLength = 0;
};
class ITransferLog;
class ITransferProgress;
class StreamInterface;

class CHttpClient : public CProtocolClient
{
public:
    // kind: the scheme id of the URLs served (1 http, 2 https, 3 ftp through
    // an HTTP proxy). Only kind 2 starts TLS after connecting.
    explicit CHttpClient(int kind);
    ~CHttpClient() override;

    // Raises the abort flag, closes the connection and withdraws a pending
    // credential prompt.
    void Close() override;
    // Raises the abort flag and closes the socket at once (no TLS shutdown),
    // so a receive or send in progress on another thread returns.
    void Abort() override;

    // Reuses the open connection when the idle check finds it sound;
    // otherwise waits for the site's turn (CSitePaces; a check that the
    // site's standing refusal answers neither waits nor connects) and
    // connects to the item's host and port (through the client's
    // proxy) and, for kind 2, starts TLS with setting
    // "Connections/SSL-TLS Version" (1 when outside 0..3). 0, 3 when aborted,
    // or the connection's last error.
    int Connect(CLinkItem& request, ITransferLog* log) override;

    // A GET, or a POST when the item has a body (LI_POST_DATA), whose body
    // goes to sink. offset is the resume position; length the bytes wanted,
    // -1 for all. A resume with LI_IF_RANGE that is answered 200 takes the
    // body as the whole file: sink.Seek(0, 0) must then start the sink over
    // (it answers 0). A 304 to LI_IF_NONE_MATCH or LI_IF_MODIFIED_SINCE
    // writes nothing, sets LI_NOT_MODIFIED and gives 0. A 200 answer to
    // another resume, or a 206 whose range starts elsewhere, gives
    // kResultBadResumeOffset; 401 gives kResultRemoteAccessDenied, 404
    // kResultRemoteNotFound, other errors kResultHttp4xx (4xx), kResultHttp5xx (5xx) or kResultHttpError.
    int Download(CLinkItem& request, StreamInterface& sink, int64_t offset, int64_t length, ITransferLog* log,
                 ITransferProgress* meter) override;
    // Not supported: 3 when aborted, else 100.
    int Upload(CLinkItem& request, ITransferLog* log, ITransferProgress* meter) override;
    // A HEAD request; its header values are stored on the item. 200 and
    // other 2xx give 0 (other 2xx log "Server returned error: %d."); errors as
    // for Download. An error answer (4xx or 5xx but 401, 407, and a refusal
    // for now: 429, or 503 with Retry-After) is asked again with GET, whose
    // header (status line, values) and verdict count instead; the GET's body
    // is not read.
    int GetRemoteFileInfo(CLinkItem& request, ITransferLog* log) override;
    bool CheckIdleConnection() override;

    // The flag drops to 0: the connection is closed (TLS shut down first).
    int SetConnected(int value) override;

    // Whether the open connection can carry the next request. Without probe
    // (or with the connected flag down) the answer is the flag. With probe
    // the connection is looked at without waiting: a peer that closed drops
    // it; bytes waiting are a stray response, logged with "Trashed response
    // received." before the connection is dropped.
    bool CheckConnection(bool probe, ITransferLog* log);

    // The request exchange (HttpExchange.cpp; see the file comment): it
    // connects (or keeps the open connection) and sends the request until a
    // final answer. On 0, header holds the final response header and status
    // its status code (0 when none was read).
    [[nodiscard]] int SendRequest(CLinkItem& request, const CHttpRequestSpec& spec, CByteBuffer& header,
                                  int& status, ITransferLog* log);

    // With cookies enabled on the item (LI_OPTION_SEND_COOKIES), LI_COOKIES
    // becomes the Cookie header text of the cookie store for the item's host
    // (".local" added to a host without a '.') and request path.
    void UpdateCookieHeader(CLinkItem& request);

    // A redirect's Location. It is resolved against the URL that was just
    // requested (its current path included, so a relative location after an
    // earlier redirect lands where a browser would). The same scheme, host
    // and port: LI_REDIRECT_PATH becomes the new path and the result is 0;
    // for a request with LI_FLAG_REDIRECTS_TO_CALLER, LI_REDIRECT_URL
    // becomes the target (with the request's login) and the result is
    // kResultRedirectOutside, the connection kept.
    // Anything else (another host, or http to https on the same host):
    // LI_REDIRECT_URL becomes the location (made absolute when the server
    // sent a relative one), the connection is dropped, and the result is
    // kResultRedirectOutside for the caller to follow. A "file:" location
    // (any letter case) is handed on exactly as sent, never resolved into a
    // local path, with kResultRedirectOutside: a remote server does not name
    // files of this machine.
    int HandleRedirect(CLinkItem& request, const std::string& location, ITransferLog* log);

    CConnection& GetConnection() { return m_connection; }

private:
    // The readers' view of this client: its abort flag, its connected flag
    // and its time-out setting.
    class CChannel : public CConnectionHttpChannel
    {
    public:
        explicit CChannel(CHttpClient& owner);
        bool IsAborted() const override;
        void Drop() override;
        void EndKeepAlive() override;

    protected:
        int TimeoutMs() const override;
        // The job's byte counter, set on the client for the job's run.
        ITrafficObserver* TrafficObserver() const override;

    private:
        CHttpClient& m_owner;
    };

    class CExchange;
    // The connect step of a request exchange: keeps the connection that the
    // caller's Connect has just found sound or made, with nothing sent on it
    // since; otherwise Connect.
    [[nodiscard]] int ConnectForRequest(CLinkItem& request, ITransferLog* log);
    // A proxy that accepted a Basic login earlier in the run: proxy (the
    // URL text) gains that login, unless it names another user or another
    // password, and the connection's CONNECT sends it at once.
    void OfferAcceptedProxyLogin(std::string& proxy);
    // A tunnelling proxy that wants a login its URL does not give, or
    // refused the one it gives: the user is asked for it, as for a server,
    // and proxy becomes the URL with the answer. The prompt's result.
    [[nodiscard]] int AskProxyLogin(std::string& proxy, ITransferLog* log);
    // What a login prompt is about: whose login (a server's, or a proxy's,
    // which the prompt says), the realm the challenge named (empty when
    // none), the path asked for (a login not allowed there is not offered
    // for it; empty for a proxy), and why the user is asked again
    // (CHttpAuthentication::RefusalReason; empty on a first ask).
    struct CLoginQuestion
    {
        bool m_proxy = false;
        std::string m_realm;
        std::string m_path;
        std::string m_reason;
    };
    // The login for site (a server or a proxy) after it refused user and
    // password: one known for the realm in this run (accepted there, or
    // typed at another request's prompt) that the realm never refused nor
    // kept out of the path, when it differs from the refused one, else the
    // user is asked through the prompt queue, the title naming the site (as
    // a proxy's when it is one), the realm and the reason, and the answer
    // is kept for the run under site and realm. The prompt's result.
    [[nodiscard]] int AskLogin(const CUrlParts& site, const CLoginQuestion& question, std::string& user,
                               std::string& password, ITransferLog* log);
    // SendRequest for Download and GetRemoteFileInfo, once, at the site's
    // pace (CSitePaces): it waits while the site's pause lasts, and while
    // the site is paced until kRatePaceMs after this client's last request.
    // An answer that refuses the request for now (429, or 503 with
    // Retry-After) pauses the site as it asks (at most kMaxPauseSeconds;
    // without a Retry-After a back-off of 1, 2, 4... s), is kept as
    // GetLastRefusal for the job's CRetryPolicy, and drops the connection;
    // any other answer ends the site's run of refusals.
    [[nodiscard]] int SendAtSitePace(CLinkItem& request, const CHttpRequestSpec& spec, CByteBuffer& header,
                                     int& status, ITransferLog* log);
    // The run's site paces, or this client's own when it was handed none.
    CSitePaces& SitePaces();
    // Whether a check (LI_FLAG_NO_ANSWER_IS_FINAL) is answered by the
    // refusal standing at its site, without a request: the site's pause
    // runs and would keep the check waiting past CRetryPolicy::IsPastBound.
    // Then status, header and refusal are that refusal's.
    bool StandingRefusal(const CLinkItem& request, int& status, CByteBuffer& header, CRefusal& refusal);
    // Waits while the site's pause runs and, while it is paced, until
    // kRatePaceMs after this client's last request. 0, or 3 when stopped.
    int WaitForSiteTurn(const CLinkItem& request, ITransferLog* log);
    // Stores the status line and the header values; used by Download and
    // GetRemoteFileInfo.
    void StoreStatusLine(CLinkItem& request, const CByteBuffer& header);
    // The judgement of Download on the final response: 0 with length
    // possibly set from the Content-Length, or the failure code. chunked:
    // the header's Transfer-Encoding is "chunked" (IsChunkedBody).
    // A 304 to a request with If-None-Match or If-Modified-Since sets
    // LI_NOT_MODIFIED and gives 0; a 200 to a resume with If-Range sets
    // fromZero (the body is the whole file).
    int CheckDownloadStatus(CLinkItem& request, int status, const CByteBuffer& header, bool chunked,
                            int64_t offset, int64_t& length, int64_t& size, bool& fromZero, ITransferLog* log);

    CConnection m_connection;
    // The time-out read from the settings at the last connect.
    int m_timeoutMs = 1000;
    CChannel m_channel;
    // Bytes received and not yet consumed: what came after a header, a body
    // in progress.
    CByteBuffer m_receive;
    // Set by a successful Connect, taken by the next ConnectForRequest. A job
    // connects before it asks for the file, and the exchange that asks
    // would otherwise probe the idle connection a second time.
    bool m_justConnected = false;
    // An answer came on the open connection. A request sent on such a kept
    // connection may meet a server that closed it meanwhile (servers close
    // idle connections at any moment); one on a new connection may not.
    bool m_connectionAnswered = false;
    // When this client sent its last request, for the site's pace.
    CSitePaces::Clock::time_point m_lastRequest;
    CSitePaces m_ownPaces;
};
