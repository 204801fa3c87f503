#pragma once
// What a scripted server that streams without end says it sent: its line
// "SENT <bytes>", printed once the client has gone (or its own limit was
// reached). Waited for a bounded time, since the server learns that the
// client went only at its next send.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

// The count of the first "SENT " line of the log that read gives, waiting at
// most timeout for it; -1 when none came.
template <typename ReadLog>
int64_t WaitForSentBytes(ReadLog read, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        const std::string log = read();
        const size_t at = log.find("SENT ");
        if (at != std::string::npos && log.find('\n', at) != std::string::npos)
            return std::strtoll(log.c_str() + at + 5, nullptr, 10);
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
