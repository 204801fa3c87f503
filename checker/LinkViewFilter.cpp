/*
 * Applies the filter to one link. Match first uses the mode of the link's type group, which is
 * type 0, container types or other types. Only kByMasks goes on to PassesMasks.
 */
#include "checker/LinkViewFilter.h"

#include "checker/LinkInfo.h"
#include "checker/LinkNames.h"

void CLinkViewFilter::Init()
{
    m_pageMode = m_fileMode = m_type0Mode = kByMasks;
    m_stateMask = m_typeMask = m_protocolMask = m_scopeMask = m_tagMask = -1;
    m_containsBroken = 1;
    m_hideRepeats = 0;
}

bool CLinkViewFilter::Match(const CLinkInfo& copy) const
{
    // The same record is passed both as the link's fields and as its page fields.
    return Match(copy, copy);
}

bool CLinkViewFilter::Match(const CLinkFields& record, const CPageFields& page) const
{
    if (m_hideRepeats && record.m_repetition > 1)
        return false;

    int mode = m_fileMode;
    if (record.m_linkType == kTypeUnknown)
        mode = m_type0Mode;
    else if (IsContainerType(record.m_linkType))
        mode = m_pageMode;
    if (mode == kNeverShown)
        return false;
    if (mode == kAlwaysShown)
        return true;

    return PassesMasks(record.m_state, page.m_brokenChildren, record.m_linkType, record.m_tagType, record.m_scope,
                       GetLinkProtocol(record.m_url));
}

bool CLinkViewFilter::PassesMasks(int state, int brokenChildren, int linkType, int tagType, int scope,
                                  int protocol) const
{
    // With the state mask 0 and contains-broken off, states are not checked. With the mask 0 and
    // contains-broken on, MaskHasBit fails for every state, so only links with broken children
    // pass.
    const bool stateChosen = m_stateMask != 0 || m_containsBroken;
    if (stateChosen && !MaskHasBit(m_stateMask, state) && !(m_containsBroken && brokenChildren > 0))
        return false;
    return Accepts(m_typeMask, linkType) && Accepts(m_tagMask, tagType) && Accepts(m_scopeMask, scope) &&
           Accepts(m_protocolMask, protocol);
}

bool CLinkViewFilter::Accepts(int32_t mask, int value)
{
    return mask == 0 || MaskHasBit(mask, value);
}
