/*
 * Pulls two link-related facts out of a parsed HTML tree. ReadDocumentHead walks nodes in document
 * order through NextNode and keeps the first BASE HREF and the first charset a META element
 * declares. It stops once it has both, or when the cancel object asks. CharsetOfContentType serves
 * the http-equiv form of META.
 */
#include "foundation/markup/DocumentHead.h"

#include "foundation/markup/XmlNode.h"
#include "foundation/threads/CancelPoll.h"
#include "platform/core/Text.h"

namespace
{

bool IsElement(const CXmlNode& node)
{
    return node.GetType() >= 2 && node.GetType() <= 4;
}

} // namespace

std::string CharsetOfContentType(std::string_view contentType)
{
    const size_t at = FindNoCase(contentType, "charset=");
    if (at == std::string::npos)
        return std::string();
    // 8 is the length of "charset=". For text/html; charset='UTF-8'; x=y the value is 'UTF-8'
    // after cutting at ';', and UTF-8 after the trim.
    std::string_view value = contentType.substr(at + 8);
    value = value.substr(0, std::min(value.find(';'), value.size()));
    return Trim(value, " \t\"'");
}

CDocumentHead ReadDocumentHead(CXmlNode& root, ICancelPoll* cancel)
{
    CDocumentHead head;
    bool baseFound = false;
    for (CXmlNode* node = &root; node != nullptr; node = node->NextNode())
    {
        if (cancel && cancel->Poll() != 0)
            break;
        if (!IsElement(*node))
            continue;
        std::string value;
        if (!baseFound && EqualsNoCase(node->GetName(), "base") && node->HasAttributeFiltered("HREF", value, false))
        {
            baseFound = true;
            head.m_baseHref = value;
        }
        else if (head.m_charset.empty() && EqualsNoCase(node->GetName(), "meta"))
        {
            // CHARSET is tried before HTTP-EQUIV on the same element. A META that yields an empty
            // charset leaves m_charset empty, so the next META is still tried.
            if (node->HasAttributeFiltered("CHARSET", value, false))
                head.m_charset = Trim(value, " \t\r\n\"'");
            else if (node->HasAttributeFiltered("HTTP-EQUIV", value, false) && EqualsNoCase(Trim(value, " "), "content-type") &&
                     node->HasAttributeFiltered("CONTENT", value, false))
                head.m_charset = CharsetOfContentType(value);
        }
        // With both found, nothing later can change the result.
        if (baseFound && !head.m_charset.empty())
            break;
    }
    return head;
}
