#pragma once
// The image candidates of a srcset attribute (IMG and SOURCE): each
// candidate is a URL and optional descriptors ("2x", "800w"), candidates
// are separated by commas. Read as browsers read it: white space and commas
// before a URL are skipped, a URL runs to the next white space, commas that
// end it are no part of it (and end its candidate), and the descriptors run
// to the next comma outside parentheses. A candidate's descriptors are
// dropped whether or not a browser would accept them: every URL is a link.

#include <string_view>
#include <vector>

// The URLs of the candidates, in order, as views of srcset.
std::vector<std::string_view> GetSrcsetUrls(std::string_view srcset);
