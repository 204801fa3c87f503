#pragma once
// What an HTML document says about how its links are read: the first
// <base href> (the base its relative links resolve against, as browsers
// take it) and the character set it declares for itself (<meta charset> or
// <meta http-equiv="Content-Type" content="...; charset=...">).

#include <string>

class CXmlNode;
class ICancelPoll;

struct CDocumentHead
{
    std::string m_baseHref; // the first BASE element's HREF, entity-decoded; empty when none
    std::string m_charset;  // the first charset a META element declares; empty when none
};

// Reads the tree below root in document order. The cancel object (may be
// null) is polled before each node; non-zero ends the reading.
CDocumentHead ReadDocumentHead(CXmlNode& root, ICancelPoll* cancel);

// The charset parameter of a Content-Type value ("text/html; charset=latin1"
// gives "latin1"), quotes removed; empty when there is none.
std::string CharsetOfContentType(std::string_view contentType);
