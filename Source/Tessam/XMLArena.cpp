// XmlArena: block allocation and the one-step release.
#include "Tessam/XMLArena.h"

#include "Tessam/MemPool.h"

#include <cstdlib>

void* XmlArena::AllocateSlow(size_t bytes, size_t alignment) {
    // A block header is 16 bytes, so a block's first byte is aligned for anything asked here.
    size_t size = m_nextBlockSize;
    if (bytes + alignment > size)
        size = bytes + alignment;
    const size_t total = sizeof(Block) + size;
    if (total < size)
        TessamOutOfMemory(bytes);
    Block* block = static_cast<Block*>(std::malloc(total));
    if (!block)
        TessamOutOfMemory(total);
    block->next = m_pBlocks;
    block->size = size;
    m_pBlocks = block;
    m_reserved += total;
    m_pTop = reinterpret_cast<u8*>(block + 1);
    m_pEnd = m_pTop + size;
    if (m_nextBlockSize < kLargestGrowth)
        m_nextBlockSize *= 2;
    return Allocate(bytes, alignment);
}

void XmlArena::Free() {
    while (m_pBlocks) {
        Block* next = m_pBlocks->next;
        std::free(m_pBlocks);
        m_pBlocks = next;
    }
    m_pTop = nullptr;
    m_pEnd = nullptr;
    m_nextBlockSize = kFirstBlock;
    m_reserved = 0;
}
