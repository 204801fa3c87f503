#include "transfer/base/TransferLogInterface.h"

#include "platform/core/NumericLocale.h"
#include "platform/core/Text.h"
#include "transfer/base/LogMessages.h"

#include <cstdio>
#include <cstring>

namespace
{

// Formats a line as FormatV does, into room on the stack, and appends it: a
// job writes a few dozen lines, mostly shorter than the room, and none of
// them needs a string of its own. A longer line, or a format whose "%I64"
// still needs rewriting, goes FormatV's way.
void AppendFormatted(ITransferLog& log, int kind, const char* format, va_list args)
{
    if (!format || std::strstr(format, "I64") != nullptr)
    {
        log.AppendLine(kind, FormatV(format, args));
        return;
    }
    char room[512];
    int length;
    {
        // Numbers read the same whatever the user's locale.
        const CScopedCLocale cLocale;
        va_list copy;
        va_copy(copy, args);
        length = std::vsnprintf(room, sizeof room, format, copy);
        va_end(copy);
    }
    if (length < 0)
        log.AppendLine(kind, std::string_view());
    else if (static_cast<size_t>(length) < sizeof room)
        log.AppendLine(kind, std::string_view(room, static_cast<size_t>(length)));
    else
        log.AppendLine(kind, FormatV(format, args));
}

} // namespace

void ITransferLog::AppendFormatV(int kind, const char* format, va_list args)
{
    AppendFormatted(*this, kind, format, args);
}

void ITransferLog::AppendMessageV(int kind, int index, va_list args)
{
    if (LogMessageTemplate(index))
        AppendFormatted(*this, kind, LogMessageFormat(index), args);
}
