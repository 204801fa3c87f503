/*
 * Decides whether a text passes two lists of patterns. Pattern texts are split at a separator into
 * the two vectors, with "*.*" rewritten to "*", and the Get methods join them back. Match trims
 * the text once and asks MatchesAny about the include list, then the exclude list, each only while
 * its flag is set. MatchesAny reads a pattern as a wildcard, or, in plain-text-within mode and
 * when the pattern holds no '*' or '?', as a text to find inside.
 */
#include "foundation/text/PatternFilter.h"

#include "foundation/text/StringSplit.h"
#include "foundation/text/Wildcard.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace
{
// The C library's white space in the "C" locale, as the splitting visitor trims it.
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

void LoadPatterns(std::vector<std::string>& patterns, std::string_view text, char separator, bool keepEmpty)
{
    patterns.clear();
    SplitString(text, patterns, separator, true);
    // The constructor passes keepEmpty true and the Set methods pass false, so only the
    // constructor keeps empty pieces.
    if (!keepEmpty)
        std::erase_if(patterns, [](const std::string& pattern) { return pattern.empty(); });
    for (std::string& pattern : patterns)
    {
        if (pattern == "*.*")
            pattern = "*";
    }
}

std::string JoinPatterns(const std::vector<std::string>& patterns, char separator)
{
    std::string text;
    for (const std::string& pattern : patterns)
    {
        text += pattern;
        // A separator follows a pattern only once something has been written, so leading empty
        // patterns leave no trace and a non-empty result always ends with the separator: "", "a",
        // "b" gives "a;b;" for ';'.
        if (!text.empty())
            text += separator;
    }
    return text;
}

bool MatchesAny(const std::vector<std::string>& patterns, std::string_view text, bool caseSensitive,
                bool plainTextWithin)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern)
                       {
                           // Like a wildcard match, an empty text is never
                           // found; a '[' stays a plain character here, as
                           // URLs hold it (IPv6 hosts).
                           if (!plainTextWithin || text.empty() || pattern.find_first_of("*?") != std::string::npos)
                               return WildcardMatch(text, pattern, caseSensitive);
                           // An empty pattern reaches this line only with a non-empty text, and
                           // std::string_view::find of an empty string returns 0, so in the
                           // case-sensitive branch it matches every text.
                           return (caseSensitive ? text.find(pattern) : FindNoCase(text, pattern)) !=
                                  std::string_view::npos;
                       });
}
} // namespace

CPatternFilter::CPatternFilter() = default;

CPatternFilter::CPatternFilter(std::string_view includeText, std::string_view excludeText, char separator)
    : m_includeEnabled(true), m_excludeEnabled(true)
{
    LoadPatterns(m_includePatterns, includeText, separator, true);
    LoadPatterns(m_excludePatterns, excludeText, separator, true);
}

CPatternFilter::~CPatternFilter() = default;

bool CPatternFilter::Match(std::string_view text, bool caseSensitive) const
{
    // Most texts need no trimming: the patterns read the text in place.
    const std::string_view trimmed = TrimView(text, kWhiteSpace);
    // An empty include list accepts the text rather than rejecting it. After Clear both flags are
    // off, so every text passes.
    if (m_includeEnabled && !m_includePatterns.empty() &&
        !MatchesAny(m_includePatterns, trimmed, caseSensitive, m_plainTextWithin))
        return false;
    if (m_excludeEnabled && MatchesAny(m_excludePatterns, trimmed, caseSensitive, m_plainTextWithin))
        return false;
    return true;
}

void CPatternFilter::SetIncludeText(std::string_view text, char separator)
{
    LoadPatterns(m_includePatterns, text, separator, false);
}

void CPatternFilter::SetExcludeText(std::string_view text, char separator)
{
    LoadPatterns(m_excludePatterns, text, separator, false);
}

std::string CPatternFilter::GetIncludeText(char separator) const
{
    return JoinPatterns(m_includePatterns, separator);
}

std::string CPatternFilter::GetExcludeText(char separator) const
{
    return JoinPatterns(m_excludePatterns, separator);
}

void CPatternFilter::Clear()
{
    m_includeEnabled = false;
    m_excludeEnabled = false;
    m_includePatterns.clear();
    m_excludePatterns.clear();
}
