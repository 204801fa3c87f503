/*
 * Implements the URL-field checks on top of DDX_Text. On load, the host goes through AuthorityHost
 * so that an IPv6 address shows in brackets. On save, the text is trimmed and validated, and any
 * problem is reported through dx.Fail, which makes later checks that test dx.Failed return at
 * once.
 */
#include "dialogs/AddressFields.h"

#include "foundation/links/UrlParts.h"
#include "platform/core/Text.h"
#include "platform/ui/DataExchange.h"

void DDX_HostField(CDataExchange& dx, int id, std::string& host)
{
    if (dx.m_bSaveAndValidate)
    {
        DDX_Text(dx, id, host);
        return;
    }
    std::string shown = AuthorityHost(host);
    DDX_Text(dx, id, shown);
}

void DDX_HostText(CDataExchange& dx, int id, std::string& host, std::string_view what)
{
    if (dx.Failed())
        return;
    if (!dx.m_bSaveAndValidate)
    {
        DDX_HostField(dx, id, host);
        return;
    }
    std::string text;
    DDX_Text(dx, id, text);
    text = Trim(text);
    if (text.empty())
    {
        dx.Fail(std::string(what) + " is empty.");
        return;
    }
    if (!IsValidHostText(text))
    {
        dx.Fail(std::string(what) + " \"" + text +
                "\" is not a host name, an IPv4 address or an IPv6 address in brackets.");
        return;
    }
    // A bracketed IPv6 text such as "[::1]" loses its first and last characters and is stored as
    // "::1".
    host = text.front() == '[' ? text.substr(1, text.size() - 2) : text;
}

void DDX_PortText(CDataExchange& dx, int id, int& port)
{
    DDX_Text(dx, id, port);
    DDV_MinMaxInt(dx, port, 1, 65535);
}

void DDV_NoneOf(CDataExchange& dx, const std::string& value, std::string_view forbidden, std::string_view what)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    const size_t at = value.find_first_of(forbidden);
    if (at == std::string::npos)
        return;
    // A blank is named in words rather than quoted. For example, "a:b" checked against
    // kUserSeparators gives "The user name cannot contain ':'."
    const std::string character = value[at] == ' ' ? std::string("a space") : "'" + std::string(1, value[at]) + "'";
    dx.Fail(std::string(what) + " cannot contain " + character + ".");
}
