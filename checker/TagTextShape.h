#pragma once
// The tag text of a link (the tag as found in the page, "<a href="x.html">")
// kept in a compact form. Nearly every tag holds its link as written, and a
// link node keeps that text anyway (its source text); what is left around it
// ("<a href="", "">") is the same for most links of a site. So the tag text
// is kept as its shape: the text with the written link cut out at a mark,
// one shared text for thousands of links, where the tag texts themselves
// were one distinct text for nearly every link of a large table. A tag that
// does not hold the link verbatim (entities, another charset) is kept whole.
//
// ExpandTagTextShape(MakeTagTextShape(t, w), w) == t for every t and w.

#include "foundation/text/SharedText.h"

#include <string>
#include <string_view>

// The shape of tagText for a link written as written.
CSharedText MakeTagTextShape(std::string_view tagText, std::string_view written);
// The tag text back from its shape and the same written text.
std::string ExpandTagTextShape(std::string_view shape, std::string_view written);
