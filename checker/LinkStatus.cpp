/*
 * Maps transfer jobs and links to indexes into the views' image list. LinkStatusText picks an
 * icon, and optionally a text, from a job's status and then from its result code or request kind.
 * LinkStateGroup folds those icons back into the job status numbers. LinkTypeIcon decides in
 * stages: first by link type alone, then by states that override the type, then by folder-like
 * types, and last by state and first occurrence. BrokenIcon is shared, so an ended job and a
 * broken link with the same result code show the same image.
 */
#include "checker/LinkStatus.h"

#include "checker/LinkInfo.h"
#include "checker/LinkNames.h"

#include "foundation/files/PathUtils.h"
#include "transfer/base/ResultCodes.h"

namespace
{
// An ended job or a broken link without a result code was suspended, not
// failed.
constexpr int kCodeSuspended = 0;
constexpr int kCodeStopped = kResultStopped;
constexpr int kCodeSkipped = kResultAborted;
constexpr int kCodeExternalRedirect = kResultRedirectOutside;

// Every result code not named here gets icon 7.
int BrokenIcon(int code)
{
    switch (code)
    {
    case kCodeSuspended:
        return 20;
    case kCodeStopped:
        return 1;
    case kCodeSkipped:
        return 6;
    case kCodeExternalRedirect:
        return 10;
    default:
        return 7;
    }
}

// A null text pointer means the caller wants only the icon.
void SetText(std::string* text, std::string value)
{
    if (text)
        *text = std::move(value);
}
} // namespace

int LinkStatusText(int jobStatus, int resultCode, int requestKind, std::string* text)
{
    switch (jobStatus)
    {
    case 0:
        SetText(text, "new");
        return 0;
    case 1:
        switch (resultCode)
        {
        case kCodeSuspended:
            SetText(text, "suspended");
            break;
        case kCodeStopped:
            SetText(text, "stopped");
            break;
        case kCodeSkipped:
            SetText(text, "skipped");
            break;
        case kCodeExternalRedirect:
            SetText(text, "external redirect");
            break;
        default:
            // Any other result code takes its wording from TransferErrorText, while its icon is
            // still 7.
            SetText(text, TransferErrorText(resultCode));
            break;
        }
        return BrokenIcon(resultCode);
    case 2:
        SetText(text, "waiting");
        return 2;
    case 3:
        SetText(text, "working");
        return 3;
    case 4:
        // Only information requests (kind 6) get their own icon, 22. Downloads, uploads and other
        // kinds share icon 4 and differ only in text.
        switch (requestKind)
        {
        case 6:
            SetText(text, "info OK");
            return 22;
        case 1:
        case 8:
            SetText(text, "downloaded");
            return 4;
        case 2:
            SetText(text, "uploaded");
            return 4;
        default:
            SetText(text, "finished");
            return 4;
        }
    default:
        SetText(text, "unknown");
        return 5;
    }
}

// The groups reuse the job status numbers. For example, icon 22 maps to 4, icon 3 maps to 3, and
// icon 7 maps to 1.
int LinkStateGroup(int icon)
{
    switch (icon)
    {
    case 0:
        return 0;
    case 2:
        return 2;
    case 3:
        return 3;
    case 4:
    case 22:
        return 4;
    default:
        return 1;
    }
}

// These types return before any state is looked at, so a broken mailto link still shows icon 17.
int LinkTypeIcon(const CLinkInfo& record)
{
    switch (record.m_linkType)
    {
    case kTypeMailto:
        return 17;
    case kTypeScript:
        return 19;
    case kTypeGenericUrl:
    case kTypeUrlList:
        return 25;
    case kTypeForm:
        return 9;
    case kTypeAnchor:
        return 21;
    case kTypeHttpRedirect:
        return 10;
    default:
        break;
    }

    // These states override every remaining type. Max recursion still depends on whether the link
    // is an FTP list (16), a local folder (15) or anything else (18).
    switch (record.m_state)
    {
    case kStateRedirected:
        return 10;
    case kStateFiltered:
        return 27;
    case kStateNotAvailableOffline:
        return 24;
    case kStateMaxRecursion:
        if (record.m_linkType == kTypeFtpList)
            return 16;
        return record.m_linkType == kTypeLocalFolder ? 15 : 18;
    default:
        break;
    }

    // FTP lists and local folders in any other state get a fixed icon before the state decides.
    if (record.m_linkType == kTypeFtpList)
        return 13;
    if (record.m_linkType == kTypeLocalFolder)
        return 14;

    const bool first = record.IsFirstOccurrence();
    switch (record.m_state)
    {
    case kStateUnknown:
        return 0;
    case kStateWaiting:
        return 2;
    case kStateProcessing:
        return 3;
    case kStateDownloaded:
        if (record.m_linkType == kTypeHtml)
        {
            // A page with any broken child gets 26, whether or not it is a first occurrence.
            if (record.m_brokenChildren > 0)
                return 26;
            return first ? 11 : 12;
        }
        return first ? 4 : 8;
    case kStateInfoOnly:
        // A local path with only its information read gets 5, whatever its repetition.
        if (IsLocalPath(record.m_url))
            return 5;
        return first ? 22 : 23;
    case kStateBroken:
        return BrokenIcon(record.m_errorDetail);
    case kStateStopped:
        return 1;
    case kStateIsExternal:
        return 6;
    default:
        return 5;
    }
}
