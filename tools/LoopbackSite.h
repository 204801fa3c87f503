#pragma once
// CLoopbackSite: a small web site on 127.0.0.1 for the program's windows to
// show while they work, without a server installed. A GET or HEAD of a path
// it holds is answered "200 OK" with the page (HEAD without it), any other
// path "404 Not Found"; a path that begins with "/slow" is not answered
// while the site holds such requests (from Start until ReleaseHeld, and
// again after Hold): its connection is held open, so a check or a transfer
// that reaches it keeps running until then. One request per connection.
//
// The serving thread is joined by Stop (and the destructor).

#include <map>
#include <string>
#include <thread>
#include <vector>

class CLoopbackSite
{
public:
    // pages: path ("/index.html") -> content.
    explicit CLoopbackSite(std::map<std::string, std::string> pages);
    ~CLoopbackSite();
    CLoopbackSite(const CLoopbackSite&) = delete;
    CLoopbackSite& operator=(const CLoopbackSite&) = delete;

    // Listens on a free port; false when it cannot.
    bool Start();
    // Answers the held requests as any other and from now on answers "/slow"
    // paths at once; the site goes on serving.
    void ReleaseHeld();
    // Holds "/slow" requests again.
    void Hold();
    // Closes every held connection and the listening socket.
    void Stop();
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;

private:
    struct CHeld
    {
        int m_connection;
        std::string m_method;
        std::string m_path;
    };

    void Serve();
    void Answer(int connection);
    void Respond(const CHeld& request) const;

    std::map<std::string, std::string> m_pages;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    // The serving thread's own, once it runs.
    std::vector<CHeld> m_held;
    bool m_holding = true;
    std::thread m_thread;
};
