#pragma once
// CLinkNodePool: the memory of a link table's nodes. A large crawl makes
// hundreds of thousands of nodes (most of them repetitions of a URL met
// before) and keeps every one until the table is cleared; one heap block per
// node cost an allocator header and a call each. The pool hands out nodes
// from slabs of many nodes, one allocation per slab, and keeps the slot of a
// node given back (a page's links past its cap, a parse that was stopped) on
// a free list for the next node.
//
// Ownership: a node made here is held by a CLinkNodePtr until the table
// takes it; the table then holds it as a plain pointer and gives it back with
// Release when it is cleared. A CLinkNodePtr that is dropped gives its node
// back itself. The pool must outlive every node it made; Trim frees the
// slabs once every node is back.
//
// Threads: the page parse makes nodes on its own threads while the crawl
// thread gives others back, so making and releasing take the pool's own
// lock (never held while anything else is locked or called).

#include "checker/LinkNode.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CLinkNodePool;

// Gives its node back to the pool that made it.
struct CLinkNodeRelease
{
    CLinkNodePool* m_pool = nullptr;
    void operator()(CLinkNode* node) const;
};
using CLinkNodePtr = std::unique_ptr<CLinkNode, CLinkNodeRelease>;

class CLinkNodePool
{
public:
    CLinkNodePool() = default;
    ~CLinkNodePool();
    CLinkNodePool(const CLinkNodePool&) = delete;
    CLinkNodePool& operator=(const CLinkNodePool&) = delete;

    // A new empty node.
    CLinkNodePtr Make();
    // A task's root (CLinkNode's task constructor).
    CLinkNodePtr Make(const CTaskSettings& task, int linkId);
    // Destroys the node and keeps its slot for the next one.
    void Release(CLinkNode* node);
    // Frees every slab when no node is out; otherwise nothing.
    void Trim();

    size_t GetLiveCount() const;
    size_t GetSlabCount() const;

    // A slab's nodes: 64 KiB of them, below the size the allocator maps on
    // its own, so that a freed slab goes back to the heap for reuse.
    static constexpr size_t kSlabNodes = (64 * 1024) / sizeof(CLinkNode);

private:
    struct CSlot
    {
        alignas(CLinkNode) std::byte m_bytes[sizeof(CLinkNode)];
    };
    void* TakeSlot();
    // A slot whose node is gone (or was never built) goes on the free list.
    void GiveSlot(void* slot);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CSlot[]>> m_slabs;
    size_t m_usedInLastSlab = kSlabNodes; // no slab yet
    CSlot* m_free = nullptr;              // slots given back, linked through their first bytes
    size_t m_live = 0;
};
