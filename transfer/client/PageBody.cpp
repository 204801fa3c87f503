#include "transfer/client/PageBody.h"

#include "transfer/base/TransferLimits.h"

#include <atomic>

namespace
{
std::atomic<int64_t> g_heldBytes{0};
} // namespace

CPageBody::~CPageBody()
{
    Clear();
}

bool CPageBody::Append(const void* bytes, size_t count)
{
    const auto added = static_cast<int64_t>(count);
    const bool fits = static_cast<int64_t>(m_bytes.size()) + added <= kMaxReadForLinksSize;
    if (!fits || g_heldBytes.fetch_add(added) + added > kMaxKeptPageBodyBytes)
    {
        if (fits)
            g_heldBytes.fetch_sub(added);
        Clear();
        return false;
    }
    m_bytes.append(static_cast<const char*>(bytes), count);
    return true;
}

void CPageBody::Clear()
{
    g_heldBytes.fetch_sub(static_cast<int64_t>(m_bytes.size()));
    std::string().swap(m_bytes);
}

int64_t CPageBody::HeldBytes()
{
    return g_heldBytes.load();
}
