#include "tools/LoopbackSite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>

namespace
{
// What the wake pipe carries to the serving thread.
constexpr char kWakeStop = 1;
constexpr char kWakeRelease = 2;
constexpr char kWakeHold = 3;
// How long a connection may take to send its request; a request head
// longer than this many bytes is answered as it stands.
constexpr int kRequestWaitMs = 2000;
constexpr size_t kMaxRequestHead = 8192;

void SendAll(int connection, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t now = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0)
            return;
        sent += static_cast<size_t>(now);
    }
}
} // namespace

CLoopbackSite::CLoopbackSite(std::map<std::string, std::string> pages) : m_pages(std::move(pages)) {}

CLoopbackSite::~CLoopbackSite()
{
    Stop();
}

bool CLoopbackSite::Start()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || pipe2(m_wake, O_CLOEXEC) != 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CLoopbackSite::Stop()
{
    if (m_thread.joinable())
    {
        (void)!write(m_wake[1], &kWakeStop, 1);
        m_thread.join();
    }
    for (const CHeld& held : m_held)
        close(held.m_connection);
    m_held.clear();
    for (int* fd : {&m_listener, &m_wake[0], &m_wake[1]})
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void CLoopbackSite::ReleaseHeld()
{
    // The serving thread owns the held connections; it answers them.
    if (m_thread.joinable())
        (void)!write(m_wake[1], &kWakeRelease, 1);
}

void CLoopbackSite::Hold()
{
    if (m_thread.joinable())
        (void)!write(m_wake[1], &kWakeHold, 1);
}

std::string CLoopbackSite::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CLoopbackSite::Serve()
{
    // Ends when Stop writes to the wake pipe.
    for (;;)
    {
        pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents != 0)
        {
            char wake = kWakeStop;
            if (read(m_wake[0], &wake, 1) != 1 || wake == kWakeStop)
                return;
            m_holding = wake == kWakeHold;
            if (!m_holding)
            {
                for (const CHeld& held : m_held)
                    Respond(held);
                m_held.clear();
            }
            continue;
        }
        if (watched[0].revents & POLLIN)
        {
            const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                Answer(connection);
        }
    }
}

void CLoopbackSite::Answer(int connection)
{
    std::string head;
    char buffer[1024];
    // Reads until the blank line that ends the head, the size cap, the
    // peer's close or the wait's end.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead)
    {
        pollfd readable{connection, POLLIN, 0};
        if (poll(&readable, 1, kRequestWaitMs) <= 0)
            break;
        const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        head.append(buffer, static_cast<size_t>(got));
    }
    const size_t methodEnd = head.find(' ');
    const size_t pathEnd = methodEnd == std::string::npos ? methodEnd : head.find(' ', methodEnd + 1);
    if (pathEnd == std::string::npos)
    {
        close(connection);
        return;
    }
    const CHeld request{connection, head.substr(0, methodEnd), head.substr(methodEnd + 1, pathEnd - methodEnd - 1)};
    if (m_holding && request.m_path.rfind("/slow", 0) == 0)
        m_held.push_back(request);
    else
        Respond(request);
}

void CLoopbackSite::Respond(const CHeld& request) const
{
    const auto page = m_pages.find(request.m_path);
    const std::string body = page == m_pages.end() ? "<html><body>Not found</body></html>" : page->second;
    const bool html = request.m_path.find(".htm") != std::string::npos || page == m_pages.end();
    std::string answer = page == m_pages.end() ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n";
    answer += std::string("Content-Type: ") + (html ? "text/html" : "application/octet-stream") +
              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (request.m_method != "HEAD")
        answer += body;
    SendAll(request.m_connection, answer);
    close(request.m_connection);
}
