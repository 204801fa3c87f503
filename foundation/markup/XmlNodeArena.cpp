#include "foundation/markup/XmlNodeArena.h"

#include <cstdint>

void* CXmlNodeArena::Allocate(size_t size, size_t align)
{
    const size_t pad = (align - reinterpret_cast<uintptr_t>(m_next) % align) % align;
    if (m_next && pad + size <= m_left)
    {
        std::byte* const place = m_next + pad;
        m_next = place + size;
        m_left -= pad + size;
        return place;
    }
    // A list too big for a block gets one of its own; the current block
    // stays open for what follows.
    if (size > kBlockSize / 4)
    {
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        return m_blocks.back().get();
    }
    m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockSize));
    std::byte* const place = m_blocks.back().get();
    m_next = place + size;
    m_left = kBlockSize - size;
    return place;
}
