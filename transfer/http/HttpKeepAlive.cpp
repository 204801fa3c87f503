#include "transfer/http/HttpKeepAlive.h"

#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "transfer/http/HttpChannel.h"
#include "transfer/http/HttpResponseHeader.h"

namespace
{
// Whether a version text ("1.0", "1.1", "2") keeps connections open unless
// told otherwise: HTTP/1.1 and later.
bool PersistentByDefault(const std::string& version)
{
    const size_t dot = version.find('.');
    const std::string major = version.substr(0, dot);
    const std::string minor = dot == std::string::npos ? std::string("0") : version.substr(dot + 1);
    const auto number = [](const std::string& text)
    {
        if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(text);
    };
    const int high = number(major);
    const int low = number(minor);
    return high > 1 || (high == 1 && low >= 1);
}
} // namespace

bool ResponseKeepsConnection(const CByteBuffer& header)
{
    std::string version;
    std::string status;
    const bool persistent = ParseStatusLine(header, version, status) && PersistentByDefault(version);
    const CHttpHeaderFields fields(header);
    bool close = false;
    bool keepAlive = false;
    for (const std::string_view name : {HttpHeaderName::kConnection, HttpHeaderName::kProxyConnection})
    {
        std::vector<std::string> values;
        fields.FindAll(name, values);
        for (const std::string& value : values)
            for (const std::string& token : Split(value, ',', false))
            {
                close = close || EqualsNoCase(Trim(token), "close");
                keepAlive = keepAlive || EqualsNoCase(Trim(token), "keep-alive");
            }
    }
    if (close || (!persistent && !keepAlive))
        return false;
    std::string keepAliveValue;
    fields.Find(HttpHeaderName::kKeepAlive, keepAliveValue);
    return keepAliveValue.find("timeout=1 ") == std::string::npos;
}

void UpdateKeepAlive(IHttpChannel& channel, const CByteBuffer& header)
{
    if (!ResponseKeepsConnection(header))
        channel.EndKeepAlive();
}
