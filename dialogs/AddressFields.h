#pragma once
// Checks for the fields that end up in a URL or in a stored list (the Enter
// Proxy and Compose URL dialogs): each runs inside a dialog's data exchange,
// so a bad value shows one sentence saying what is wrong, puts the focus on
// its field and keeps the dialog open (DataExchange.h).

#include <string>
#include <string_view>

class CDataExchange;

// What a user name of a URL or a list entry cannot hold: the list's ';',
// and what would end the user part of an address.
inline constexpr std::string_view kUserSeparators = ";:@/\\?# ";
// What a password written into an address cannot hold (a ':' may follow
// the first one).
inline constexpr std::string_view kPasswordSeparators = "@/\\?# ";

// A host field without the check, for the passes that only carry the
// fields along (a protocol switch): loaded as a URL writes the host (an IPv6
// address in brackets), read as it stands.
void DDX_HostField(CDataExchange& dx, int id, std::string& host);

// A host field: loaded as a URL writes it (an IPv6 address in brackets),
// read back trimmed, checked (IsValidHostText) and stored without the
// brackets, as ParseUrl gives a host. what names the field in the message
// ("The proxy server").
void DDX_HostText(CDataExchange& dx, int id, std::string& host, std::string_view what);

// A port field: an integer from 1 to 65535.
void DDX_PortText(CDataExchange& dx, int id, int& port);

// Refuses a value holding any of the characters of forbidden, naming the
// first one found: "<what> cannot contain ';'." A blank counts as
// "a space".
void DDV_NoneOf(CDataExchange& dx, const std::string& value, std::string_view forbidden, std::string_view what);
