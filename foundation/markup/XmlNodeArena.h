#pragma once
// CXmlNodeArena: the storage of one parsed document's nodes and child lists,
// taken in large blocks and given back all at once when the arena goes.
//
// A page's tree is built, walked and dropped in one go, and nodes one by one
// from the heap made the allocator the parse's main cost. A tree whose root
// is given an arena (CXmlNode (CXmlNodeArena*)) makes every node through
// CreateNode, and every child list, here. Nodes are still destroyed one by
// one (they own their texts); only their memory stays until the arena goes,
// so the arena must outlive every node made from it. An arena belongs to one
// thread at a time, like its tree.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

class CXmlNodeArena
{
public:
    CXmlNodeArena() = default;
    CXmlNodeArena(const CXmlNodeArena&) = delete;
    CXmlNodeArena& operator=(const CXmlNodeArena&) = delete;

    // Room for size bytes aligned to align (a power of two, at most
    // alignof(std::max_align_t)); never null.
    void* Allocate(size_t size, size_t align);

private:
    // Most pages' trees fit in one block or two.
    static constexpr size_t kBlockSize = 32 * 1024;

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_next = nullptr;
    size_t m_left = 0;
};

// A standard allocator over an arena, or over the heap when it has none:
// what a node's child list is kept in. Giving memory back to an arena does
// nothing; the arena frees it all when it goes.
template <class T>
class CXmlArenaAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    explicit CXmlArenaAllocator(CXmlNodeArena* arena = nullptr) noexcept : m_arena(arena) {}
    template <class U>
    CXmlArenaAllocator(const CXmlArenaAllocator<U>& other) noexcept : m_arena(other.GetArena())
    {
    }

    CXmlNodeArena* GetArena() const { return m_arena; }

    T* allocate(size_t count)
    {
        if (!m_arena)
            return std::allocator<T>().allocate(count);
        return static_cast<T*>(m_arena->Allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* items, size_t count) noexcept
    {
        if (!m_arena)
            std::allocator<T>().deallocate(items, count);
    }

    template <class U>
    bool operator==(const CXmlArenaAllocator<U>& other) const
    {
        return m_arena == other.GetArena();
    }

private:
    CXmlNodeArena* m_arena;
};
