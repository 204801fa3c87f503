#include "checker/LinkNodePool.h"

#include <cassert>
#include <cstring>
#include <new>

// Under the address sanitizer a slot given back is poisoned until it is
// handed out again, so a node read after its release is caught as it would
// be after a free.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TW_POISON_SLOT(slot, size) ASAN_POISON_MEMORY_REGION(slot, size)
#define TW_UNPOISON_SLOT(slot, size) ASAN_UNPOISON_MEMORY_REGION(slot, size)
#else
#define TW_POISON_SLOT(slot, size) ((void)(slot), (void)(size))
#define TW_UNPOISON_SLOT(slot, size) ((void)(slot), (void)(size))
#endif

void CLinkNodeRelease::operator()(CLinkNode* node) const
{
    if (node)
        m_pool->Release(node);
}

CLinkNodePool::~CLinkNodePool()
{
    // Every node must be back: a node still out would point into a freed slab.
    assert(m_live == 0);
    for (const auto& slab : m_slabs)
        TW_UNPOISON_SLOT(slab.get(), sizeof(CSlot) * kSlabNodes);
}

void* CLinkNodePool::TakeSlot()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    ++m_live;
    if (m_free)
    {
        CSlot* slot = m_free;
        TW_UNPOISON_SLOT(slot, sizeof(CSlot));
        std::memcpy(&m_free, slot->m_bytes, sizeof(m_free));
        return slot->m_bytes;
    }
    if (m_usedInLastSlab == kSlabNodes)
    {
        // Not value-initialised: a slot's pages are touched only when a node
        // is made in it.
        m_slabs.push_back(std::unique_ptr<CSlot[]>(new CSlot[kSlabNodes]));
        m_usedInLastSlab = 0;
    }
    return m_slabs.back()[m_usedInLastSlab++].m_bytes;
}

CLinkNodePtr CLinkNodePool::Make()
{
    void* slot = TakeSlot();
    return CLinkNodePtr(new (slot) CLinkNode(), CLinkNodeRelease{this});
}

CLinkNodePtr CLinkNodePool::Make(const CTaskSettings& task, int linkId)
{
    void* slot = TakeSlot();
    try
    {
        return CLinkNodePtr(new (slot) CLinkNode(task, linkId), CLinkNodeRelease{this});
    }
    catch (...)
    {
        // The slot goes back as it came: nothing was built in it.
        GiveSlot(slot);
        throw;
    }
}

void CLinkNodePool::Release(CLinkNode* node)
{
    // Destroyed outside the lock: a node's texts go back to their own pool.
    node->~CLinkNode();
    GiveSlot(node);
}

void CLinkNodePool::GiveSlot(void* bytes)
{
    auto* slot = static_cast<CSlot*>(bytes);
    std::lock_guard<std::mutex> hold(m_mutex);
    std::memcpy(slot->m_bytes, &m_free, sizeof(m_free));
    m_free = slot;
    --m_live;
    TW_POISON_SLOT(slot, sizeof(CSlot));
}

void CLinkNodePool::Trim()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_live != 0)
        return;
    // The free list runs through the slabs; unpoisoned so that the memory
    // goes back to the allocator clean.
    for (const auto& slab : m_slabs)
        TW_UNPOISON_SLOT(slab.get(), sizeof(CSlot) * kSlabNodes);
    m_free = nullptr;
    m_slabs.clear();
    m_slabs.shrink_to_fit();
    m_usedInLastSlab = kSlabNodes;
}

size_t CLinkNodePool::GetLiveCount() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_live;
}

size_t CLinkNodePool::GetSlabCount() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_slabs.size();
}
