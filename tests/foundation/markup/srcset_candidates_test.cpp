#include "foundation/markup/SrcsetCandidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The URLs HTML's "parse a srcset attribute" algorithm takes from the same
// text, descriptors dropped.
TEST(SrcsetCandidates, EveryCandidateUrlWithoutItsDescriptors)
{
    using V = std::vector<std::string>;
    const struct
    {
        const char* srcset;
        V urls;
    } cases[] = {
        {"a.png", {"a.png"}},
        {"a.png 1x, b.png 2x", {"a.png", "b.png"}},
        {"small.jpg 480w,large.jpg 1080w", {"small.jpg", "large.jpg"}},
        {"  \n a.png\t2x ,\r\n b.png 3x  ", {"a.png", "b.png"}},
        // Commas at the end of a URL end its candidate and are no part of
        // it; a comma inside a URL stays (a URL runs to white space).
        {"a.png, b.png", {"a.png", "b.png"}},
        {"a.png,, ,b.png,", {"a.png", "b.png"}},
        {"a.png,b.png", {"a.png,b.png"}},
        // A comma inside a URL stays (data URLs have them).
        {"data:image/png;base64,iVBO 1x, b.png 2x", {"data:image/png;base64,iVBO", "b.png"}},
        // Commas inside descriptor parentheses do not end the candidate.
        {"a.png (x, y) 2x, b.png", {"a.png", "b.png"}},
        {"a.png 2x (unclosed, b.png", {"a.png"}},
        // Descriptors a browser would refuse still leave the URL a link.
        {"a.png 2x 3x, b.png nonsense", {"a.png", "b.png"}},
        {"", {}},
        {" , ,, ", {}},
    };
    for (const auto& c : cases)
    {
        V got;
        for (std::string_view url : GetSrcsetUrls(c.srcset))
            got.emplace_back(url);
        EXPECT_EQ(got, c.urls) << c.srcset;
    }
}
