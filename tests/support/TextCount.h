#pragma once
// How often a piece of text occurs in a text (log lines, served requests),
// counting overlapping occurrences.

#include <cstddef>
#include <string_view>

inline size_t CountOf(std::string_view text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
