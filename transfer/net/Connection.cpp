#include "transfer/net/Connection.h"

#include "Common/SSLConnection.h"
#include "foundation/links/UrlParts.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/Socket.h"
#include "platform/core/SocketError.h"
#include "platform/core/Text.h"
#include "transfer/base/OptionalLog.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLogInterface.h"
#include "transfer/net/HostAddressMemory.h"
#include "transfer/net/ProxySelection.h"
#include "transfer/net/ProxyTunnel.h"
#include "transfer/net/SocketDeadlineRegistry.h"
#include "transfer/net/SocketHandle.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <sys/socket.h>
#include <vector>

namespace
{

// The self-imposed limit of a raw call: its deadline plus one sweep period,
// so that the sweep normally ends it and a process without a sweep still
// sees it end.
int RawCallLimitMs(int timeoutMs)
{
    const long long limit = static_cast<long long>(timeoutMs < 0 ? 0 : timeoutMs) + kSocketSweepPeriodMs;
    return limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

// An address as a log line shows it next to its port: an IPv6 address in
// brackets, or "::1:80" would read as another address.
std::string AddressText(const CIpAddress& address)
{
    return AuthorityHost(address.ToString());
}

// How long the try of one address has alone before the next address is
// tried beside it (RFC 8305's connection attempt delay): a name whose first
// address never answers costs this, not the time-out.
constexpr int kConnectionAttemptDelayMs = 250;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CCriticalSection& TrafficLock()
{
    // Never destroyed: pool threads may still move bytes while the process ends.
    static CCriticalSection* lock = new CCriticalSection;
    return *lock;
}

bool SocketsStartup(int start)
{
    static std::mutex mutex;
    static bool started = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (start)
    {
        if (started)
            return true;
        if (!SslGlobalInit(1))
            return false;
        IgnoreSigPipe();
        started = true;
        return true;
    }
    if (started)
    {
        SslGlobalInit(0);
        started = false;
    }
    return true;
}

CConnection::CConnection() : m_handle(new CSocketHandle) {}

CConnection::~CConnection()
{
    // No goodbye to the peer here: owners call Close first when they want one.
    DropSsl();
    m_handle->CloseSocket();
    m_handle->Release();
}

std::shared_ptr<CSocket> CConnection::NewSocket(CIpAddress::Family family)
{
    DropSsl();
    int error = 0;
    std::shared_ptr<CSocket> socket = CSocket::Create(family, &error);
    // The old socket goes in both cases: a failed create leaves none.
    m_handle->SetSocket(socket);
    if (!socket)
        m_lastError = error;
    return socket;
}

void CConnection::DropSsl()
{
    if (m_ssl)
    {
        m_ssl->Free();
        m_stream = this;
        m_ssl.reset();
    }
}

bool CConnection::ConnectAddress(const CIpAddress& address, int port, ITransferLog* log)
{
    return RaceAddresses({address}, port, m_timeoutMs, log, nullptr);
}

bool CConnection::ConnectHost(const char* host, int port, ITransferLog* log)
{
    return ConnectHostWithin(host, port, m_timeoutMs, log);
}

bool CConnection::ConnectHostWithin(const char* host, int port, int timeoutMs, ITransferLog* log)
{
    m_lastError = 0;
    // The look-up and the connection share the one time-out: a slow name
    // server leaves the addresses only what it did not take.
    const int64_t started = NowMs();
    const char* name = host ? host : "";
    HostAddresses addresses;
    int failure = kResultOk;
    if (!ResolveHost(name, &addresses, timeoutMs, m_abortFlag, &failure))
    {
        m_lastError = failure;
        if (failure != kResultStopped)
            LogMessage(log, kLogError, kMessageHostNotFound, name);
        return false;
    }
    const bool numeric = IsNumericHost(name);
    if (!numeric)
    {
        std::string list;
        for (const CIpAddress& address : addresses)
            list += (list.empty() ? "" : ", ") + address.ToString();
        LogMessage(log, kLogStatus, kMessageHostResolved, name, list.c_str());
        if (m_addressMemory)
            addresses = m_addressMemory->Order(name, std::move(addresses));
    }
    const int left =
        timeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(timeoutMs - (NowMs() - started), 0));
    CIpAddress reached;
    if (!RaceAddresses(addresses, port, left, log, &reached))
        return false;
    if (m_addressMemory && !numeric)
        m_addressMemory->Remember(name, reached);
    m_serverName = name;
    return true;
}

bool CConnection::ConnectAddresses(const HostAddresses& addresses, int port, ITransferLog* log)
{
    return RaceAddresses(addresses, port, m_timeoutMs, log, nullptr);
}

bool CConnection::RaceAddresses(const HostAddresses& addresses, int port, int timeoutMs, ITransferLog* log,
                                CIpAddress* reached)
{
    m_lastError = kResultHostNotResolved;
    m_serverName.clear();
    m_serverPort = port;
    const int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    struct CTry
    {
        std::shared_ptr<CSocket> socket;
        size_t address;
    };
    std::vector<CTry> racing;
    // The first try's socket stays in the handle for the whole race, so
    // that CloseSocket from another thread aborts it and so ends the race;
    // the socket that connects takes its place at the end.
    std::shared_ptr<CSocket> held;
    size_t next = 0;
    int64_t nextStart = 0;
    const auto failed = [&](size_t address, int error)
    {
        m_lastError = error;
        LogMessage(log, kLogError, kMessageCannotConnectError, AddressText(addresses[address]).c_str(), port,
                   error);
    };
    bool connected = false;
    size_t winner = 0;
    while (!connected)
    {
        if (m_abortFlag && m_abortFlag->load() != 0)
        {
            m_lastError = kResultStopped;
            break;
        }
        if (held && held->IsAborted())
        {
            m_lastError = WSAECONNABORTED;
            break;
        }
        int64_t now = NowMs();
        const bool timeLeft = deadline < 0 || now < deadline || next == 0;
        if (next < addresses.size() && timeLeft && (racing.empty() || now >= nextStart))
        {
            const size_t index = next++;
            const CIpAddress& address = addresses[index];
            int error = 0;
            std::shared_ptr<CSocket> socket;
            if (!held)
            {
                socket = NewSocket(address.GetFamily());
                held = socket;
                error = m_lastError;
            }
            else
                socket = CSocket::Create(address.GetFamily(), &error);
            if (!socket)
            {
                LogMessage(log, kLogError, kMessageCannotSocket, error);
                m_lastError = error;
                continue;
            }
            const std::string shown = AddressText(address);
            LogMessage(log, kLogStatus, kMessageConnectingTo, shown.c_str(), port);
            const int started = socket->StartConnect(address, port, &error);
            if (started > 0)
            {
                racing.push_back({socket, index});
                winner = racing.size() - 1;
                connected = true;
            }
            else if (started < 0)
                failed(index, error);
            else
            {
                racing.push_back({socket, index});
                nextStart = NowMs() + kConnectionAttemptDelayMs;
            }
            continue;
        }
        if (racing.empty())
            break; // every address failed

        // Until a try ends, the next address is due, or the time is up.
        int64_t until = deadline;
        if (next < addresses.size() && timeLeft)
            until = until < 0 ? nextStart : std::min(until, nextStart);
        now = NowMs();
        const int waitMs = until < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(until - now, 0, INT_MAX));
        std::vector<CSocket*> sockets;
        for (const CTry& attempt : racing)
            sockets.push_back(attempt.socket.get());
        int error = 0;
        const int ended = CSocket::WaitForConnects(sockets, held.get(), waitMs, &error);
        if (ended == CSocket::kWatchedAborted)
            continue; // seen at the top
        if (ended == CSocket::kConnectWaitFailed)
        {
            if (error != WSAETIMEDOUT)
            {
                m_lastError = error;
                break;
            }
            if (deadline >= 0 && NowMs() >= deadline)
            {
                // The time is up: every try still under way failed with it.
                for (const CTry& attempt : racing)
                    failed(attempt.address, WSAETIMEDOUT);
                break;
            }
            continue; // the next address is due
        }
        const CTry attempt = racing[static_cast<size_t>(ended)];
        if (attempt.socket->ConnectResult(&error))
        {
            winner = static_cast<size_t>(ended);
            connected = true;
            continue;
        }
        if (attempt.socket == held && held->IsAborted())
            continue; // a stop, seen at the top
        failed(attempt.address, error);
        racing.erase(racing.begin() + ended);
        // A refusal hands over at once: the next address need not wait.
        nextStart = NowMs();
    }

    if (connected)
    {
        const CTry& attempt = racing[winner];
        // The handle may have been closed from another thread meanwhile:
        // then the race was stopped, whoever won it.
        if (attempt.socket == held ? held->IsAborted() : !m_handle->ReplaceSocket(held, attempt.socket))
        {
            m_lastError = WSAECONNABORTED;
            return false;
        }
        m_lastError = 0;
        LogMessage(log, kLogStatus, kMessageConnectedTo, AddressText(addresses[attempt.address]).c_str(),
                   port);
        if (reached)
            *reached = addresses[attempt.address];
        return true;
    }
    // A socket whose connect failed can carry nothing: the connection must
    // not read as connected. The tries still under way are dropped with it.
    if (held)
        (void)m_handle->ReplaceSocket(held, nullptr);
    return false;
}

bool CConnection::ConnectViaProxy(const char* host, int port, const char* proxyUrl, ITransferLog* log)
{
    m_lastError = 0;
    m_tunnelTarget = CIpAddress();
    if (!proxyUrl || IsDirectProxy(proxyUrl))
        return ConnectHost(host, port, log);
    if (!ConnectThroughProxy(*this, host, port, proxyUrl, log))
        return false;
    m_serverName = host ? host : "";
    m_serverPort = port;
    return true;
}

bool CConnection::ConnectViaProxyToAddress(const CIpAddress& address, int port, const char* proxyUrl,
                                           ITransferLog* log)
{
    return ConnectViaProxy(address.ToString().c_str(), port, proxyUrl, log);
}

int CConnection::Send(const char* data, int length)
{
    // A connection without a socket keeps the error that took the socket
    // away (an SSL layer may fail before it reaches the socket calls).
    if (m_handle->IsValid())
        m_lastError = 0;
    return m_stream->SendRaw(data, length, 0);
}

int CConnection::Recv(char* buffer, int size)
{
    if (m_handle->IsValid())
        m_lastError = 0;
    return m_stream->RecvRaw(buffer, size, 0);
}

template <typename Call> int CConnection::RawCall(void (ITrafficObserver::*notify)(int), Call call)
{
    std::shared_ptr<CSocket> socket = m_handle->GetSocket();
    if (!socket)
        return -1;
    SetSocketDeadline(m_handle, 1, SocketDeadlineClock() + (m_timeoutMs < 0 ? 0 : m_timeoutMs));
    m_lastError = 0;
    int error = 0;
    const long result = call(*socket, RawCallLimitMs(m_timeoutMs), &error);
    SetSocketDeadline(m_handle, 0, 0);

    // The sweep (or CloseSocket from another thread) took the socket away
    // while the call ran: whatever the call got, the connection is gone.
    if (m_handle->GetSocket() != socket)
    {
        m_lastError = kResultTimeout;
        return -1;
    }
    // The call gave up by itself a sweep period after its deadline: the same
    // verdict the sweep would have given, socket closed included.
    if (result < 0 && error == WSAETIMEDOUT)
    {
        m_handle->CloseSocket();
        m_lastError = kResultTimeout;
        return -1;
    }
    if (result > 0 && m_observer && notify)
    {
        CScopedLock lock(TrafficLock());
        (m_observer->*notify)(static_cast<int>(result));
    }
    if (result < 0)
        m_lastError = error;
    return static_cast<int>(result);
}

int CConnection::SendRaw(const char* data, int length, int flags)
{
    return RawCall(
        &ITrafficObserver::OnSent, [&](CSocket& socket, int limitMs, int* error)
        { return socket.Send(data, length < 0 ? 0 : static_cast<size_t>(length), flags, limitMs, error); });
}

int CConnection::RecvRaw(char* buffer, int size, int flags)
{
    if (flags & MSG_DONTWAIT)
    {
        std::shared_ptr<CSocket> socket = m_handle->GetSocket();
        if (!socket)
            return -1;
        // Nothing waiting reads as an expired zero wait; anything else
        // (bytes, the end of the stream, an error) the receive below returns
        // at once.
        char probe = 0;
        int error = 0;
        if (socket->Recv(&probe, 1, MSG_PEEK, 0, &error) < 0 && error == WSAETIMEDOUT)
            return kWouldBlock;
        flags &= ~MSG_DONTWAIT;
    }
    // Peeked bytes stay queued: they are counted when they are taken.
    return RawCall(
        (flags & MSG_PEEK) ? nullptr : &ITrafficObserver::OnReceived,
        [&](CSocket& socket, int limitMs, int* error)
        { return socket.Recv(buffer, size < 0 ? 0 : static_cast<size_t>(size), flags, limitMs, error); });
}

int CConnection::PeekNoWait(char* buffer, int size)
{
    if (size <= 0)
        return -1;
    const int peeked = m_stream->RecvRaw(buffer, size, MSG_PEEK | MSG_DONTWAIT);
    if (peeked == kWouldBlock)
        return 0;
    // The end of the stream: the peer closed.
    return peeked == 0 ? -1 : peeked;
}

int CConnection::WaitData(char* buffer, int* size, int ms)
{
    const int wanted = size && *size > 0 ? *size : 0;
    if (size)
        *size = 0;
    std::shared_ptr<CSocket> socket = m_handle->GetSocket();
    if (!socket)
        return m_lastError = kResultInvalidParameter;
    int error = 0;
    const int ready = socket->WaitReadable(ms < 0 ? 0 : ms, &error);
    if (ready < 0)
        return m_lastError = error;
    if (ready == 0)
        return m_lastError = 0;
    const long count = socket->Recv(buffer, static_cast<size_t>(wanted), MSG_PEEK, 0, &error);
    if (count < 0)
        return m_lastError = error;
    if (count == 0 && wanted > 0)
        return m_lastError = WSAECONNABORTED;
    if (size)
        *size = static_cast<int>(count);
    return m_lastError = 0;
}

bool CConnection::StartSsl(int method, ITransferLog* log, ISslCertificatePrompt* prompt)
{
    if (m_ssl || !m_handle->IsValid())
    {
        m_lastError = kResultInvalidParameter;
        return false;
    }
    m_lastError = 0;
    auto ssl = std::make_unique<CSSLConnection>(*this);
    if (!ssl->Connect(method, log, SslPeer{m_serverName, m_serverPort, prompt}))
    {
        m_handle->CloseSocket();
        m_lastError = ssl->IsCertificateRefused() ? kResultCertDenied : kResultSslStart;
        return false;
    }
    m_ssl = std::move(ssl);
    m_stream = m_ssl.get();
    return true;
}

void CConnection::Close()
{
    if (m_ssl)
    {
        if (m_handle->IsValid())
            m_ssl->Shutdown();
        else
            m_ssl->Free();
        m_stream = this;
        m_ssl.reset();
    }
    m_handle->CloseSocket();
}

void CConnection::CloseSocket()
{
    m_handle->CloseSocket();
}

bool CConnection::IsConnected() const
{
    return m_handle->IsValid();
}

// CConnection's listening side: bind, listen and accept for active FTP data
// connections, the address getters and the buffer sizes.
namespace
{
// The smallest buffer size SetBufferSize asks for.
constexpr int kMinBufferSize = 128;
} // namespace

bool CConnection::Bind(const CIpAddress& address, int port, ITransferLog* log)
{
    m_lastError = 0;
    m_serverName.clear();
    m_serverPort = 0;
    std::shared_ptr<CSocket> socket = NewSocket(address.GetFamily());
    if (!socket)
    {
        LogFormat(log, kLogError, "Can't socket (error: %d).", m_lastError);
        return false;
    }
    int error = 0;
    if (!socket->Bind(address, port, &error))
    {
        m_lastError = error;
        LogFormat(log, kLogError, "Can't bind to %s:%d (error: %d).", AddressText(address).c_str(), port,
                  error);
        return false;
    }
    return true;
}

bool CConnection::Listen(int backlog, ITransferLog* log)
{
    std::shared_ptr<CSocket> socket = m_handle->GetSocket();
    int error = kResultInvalidParameter;
    if (!socket || !socket->Listen(backlog, &error))
    {
        m_lastError = error;
        LogFormat(log, kLogError, "Can't listen (error: %d).", error);
        return false;
    }
    CIpAddress address;
    int port = 0;
    GetLocalAddress(&address, &port);
    m_lastError = 0;
    LogFormat(log, kLogStatus, "Listen started at %s:%d.", AddressText(address).c_str(), port);
    return true;
}

bool CConnection::BindAndListen(const CIpAddress& address, int port, int backlog, ITransferLog* log)
{
    return Bind(address, port, log) && Listen(backlog, log);
}

bool CConnection::Accept(CConnection& target, ITransferLog* log, const CIpAddress& onlyFrom)
{
    m_lastError = 0;
    std::shared_ptr<CSocket> listener = m_handle->GetSocket();
    int error = kResultInvalidParameter;
    std::shared_ptr<CSocket> accepted;
    // Bounded by the time-out: a server that never opens the data connection
    // must not hold the transfer (and its pool thread) for ever. Strangers
    // turned away do not lengthen it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
    while (listener)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        accepted = listener->Accept(static_cast<int>(std::max<int64_t>(left.count(), 0)), &error);
        CIpAddress peer;
        int peerPort = 0;
        if (!accepted || !onlyFrom.IsValid() ||
            (accepted->GetPeerAddress(&peer, &peerPort, &error) && peer == onlyFrom))
            break;
        LogFormat(log, kLogError, "Connection from %s:%d refused: only %s may connect.",
                  AddressText(peer).c_str(), peerPort, onlyFrom.ToString().c_str());
        accepted.reset();
    }
    // The accepted socket, or none, takes the place of the target's socket.
    target.DropSsl();
    target.m_handle->SetSocket(accepted);
    if (!accepted)
    {
        m_lastError = error;
        LogFormat(log, kLogError, "Can't accept (error: %d).", error);
        return false;
    }
    CIpAddress address;
    int port = 0;
    target.GetPeerAddress(&address, &port);
    LogFormat(log, kLogStatus, "Socket accepted from %s:%d.", AddressText(address).c_str(), port);
    return true;
}

bool CConnection::GetLocalAddress(CIpAddress* address, int* port)
{
    return QueryAddress(&CSocket::GetLocalAddress, address, port);
}

bool CConnection::GetPeerAddress(CIpAddress* address, int* port)
{
    return QueryAddress(&CSocket::GetPeerAddress, address, port);
}

bool CConnection::QueryAddress(bool (CSocket::*query)(CIpAddress*, int*, int*) const, CIpAddress* address,
                               int* port)
{
    if (address)
        *address = CIpAddress();
    if (port)
        *port = 0;
    std::shared_ptr<CSocket> socket = m_handle->GetSocket();
    int error = kResultInvalidParameter;
    if (!socket || !((*socket).*query)(address, port, &error))
    {
        m_lastError = error;
        return false;
    }
    m_lastError = 0;
    return true;
}

bool CConnection::SetBufferSize(int send, int bytes)
{
    std::shared_ptr<CSocket> socket = m_handle->GetSocket();
    int error = kResultInvalidParameter;
    if (!socket || !socket->SetBufferSize(send != 0, bytes < kMinBufferSize ? kMinBufferSize : bytes, &error))
    {
        m_lastError = error;
        return false;
    }
    m_lastError = 0;
    return true;
}
