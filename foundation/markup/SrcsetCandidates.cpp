/*
 * Splits a srcset value into candidate URLs in one forward scan: each round skips separators,
 * takes a URL up to white space, then trims its ending commas or skips its descriptors.
 */
#include "foundation/markup/SrcsetCandidates.h"

namespace
{
// HTML's ASCII white space.
bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
} // namespace

std::vector<std::string_view> GetSrcsetUrls(std::string_view srcset)
{
    std::vector<std::string_view> urls;
    size_t at = 0;
    const size_t size = srcset.size();
    while (at < size)
    {
        while (at < size && (IsHtmlSpace(srcset[at]) || srcset[at] == ','))
            ++at;
        if (at == size)
            break;
        const size_t begin = at;
        while (at < size && !IsHtmlSpace(srcset[at]))
            ++at;
        std::string_view url = srcset.substr(begin, at - begin);
        // The URL is never empty here, since the skip above stopped on a character that is neither
        // space nor comma. Only trailing commas end a URL: "x.png,y.png" is one URL.
        if (url.back() == ',')
        {
            // "a.png," ends its candidate: no descriptors follow.
            while (!url.empty() && url.back() == ',')
                url.remove_suffix(1);
        }
        else
        {
            // Parentheses do not nest here: the first ')' closes them.
            bool inParens = false;
            // The comma this loop stops on is skipped at the top of the next round.
            for (; at < size && (srcset[at] != ',' || inParens); ++at)
            {
                if (srcset[at] == '(')
                    inParens = true;
                else if (srcset[at] == ')')
                    inParens = false;
            }
        }
        if (!url.empty())
            urls.push_back(url);
    }
    return urls;
}
