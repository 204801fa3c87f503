#pragma once
// How long a side's connections wait between an answer and the next request,
// read from nginx's access log written with kGapLogFields first on each
// line: the time the answer was sent ($msec, when the request is logged),
// the connection's serial number and its request count, and how long the
// request took from its first byte read ($request_time). A gap is the next
// request's first byte less the answer before it on the same connection.
// nginx gives milliseconds, so a single
// gap is good to about a millisecond; the mean and the percentiles of
// thousands of them are what compare.

#include <algorithm>
#include <cstdio>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kGapLogFields = "$msec $connection $connection_requests $request_time";

class CConnectionGaps
{
public:
    // One log line whose first fields are kGapLogFields; others are ignored.
    void AddLine(const std::string& line)
    {
        double sent = 0;
        long connection = 0;
        long request = 0;
        double took = 0;
        if (std::sscanf(line.c_str(), "%lf %ld %ld %lf", &sent, &connection, &request, &took) == 4)
            m_requests[connection].push_back({request, {sent - took, sent}});
    }
    void AddLog(std::istream& in)
    {
        for (std::string line; std::getline(in, line);)
            AddLine(line);
    }

    // "N gaps, mean ... ms, median ..., 90th ..., 99th ...", or "no gaps".
    std::string Summary() const
    {
        std::vector<double> gaps;
        for (const auto& [connection, requests] : m_requests)
        {
            std::vector<std::pair<long, std::pair<double, double>>> sorted = requests;
            std::sort(sorted.begin(), sorted.end());
            for (size_t n = 1; n < sorted.size(); ++n)
                gaps.push_back(std::max(0.0, sorted[n].second.first - sorted[n - 1].second.second));
        }
        if (gaps.empty())
            return "no gaps";
        std::sort(gaps.begin(), gaps.end());
        double sum = 0;
        for (double gap : gaps)
            sum += gap;
        auto at = [&](double share) { return gaps[std::min(gaps.size() - 1, size_t(share * double(gaps.size())))]; };
        char text[200];
        std::snprintf(text, sizeof text, "%zu gaps, mean %.2f ms, median %.1f, 90th %.1f, 99th %.1f", gaps.size(),
                      sum * 1e3 / double(gaps.size()), at(0.5) * 1e3, at(0.9) * 1e3, at(0.99) * 1e3);
        return text;
    }

private:
    // Per connection: each request's number, and its first byte and answer.
    std::map<long, std::vector<std::pair<long, std::pair<double, double>>>> m_requests;
};
