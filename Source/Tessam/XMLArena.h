// XmlArena: the memory of one XML tree. Nodes, names, values, attribute and child tables are
// carved one after another out of large blocks, and the whole tree goes back in one step
// (Free), without a destructor or a free per string. Nothing allocated here is freed alone.
// Single-threaded, like the document that owns it.
#pragma once

#include "Tessam/Types.h"

#include <cstddef>

class XmlArena {
public:
    XmlArena() = default;
    ~XmlArena() { Free(); }

    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;

    // Room for bytes at the given alignment (a power of two, at most 16). Never null: running
    // out of memory stops the program, as the engine's containers do.
    void* Allocate(size_t bytes, size_t alignment);

    template <typename T>
    T* AllocateArray(i32 count) {
        return static_cast<T*>(Allocate(sizeof(T) * static_cast<size_t>(count > 0 ? count : 0), alignof(T)));
    }

    // The next block is at least this large (the document knows roughly what its text needs).
    void Expect(size_t bytes) {
        if (bytes > m_nextBlockSize)
            m_nextBlockSize = bytes;
    }

    // Gives every block back. Whatever was allocated is gone.
    void Free();

    // Bytes taken from the system (blocks), for tests and benches.
    size_t GetReservedBytes() const { return m_reserved; }

private:
    struct Block {
        Block* next;
        size_t size;
    };
    enum : size_t { kFirstBlock = 16 * 1024, kLargestGrowth = 4 * 1024 * 1024 };

    void* AllocateSlow(size_t bytes, size_t alignment);

    Block* m_pBlocks = nullptr;
    u8* m_pTop = nullptr;
    u8* m_pEnd = nullptr;
    size_t m_nextBlockSize = kFirstBlock;
    size_t m_reserved = 0;
};

inline void* XmlArena::Allocate(size_t bytes, size_t alignment) {
    const uintptr_t top = reinterpret_cast<uintptr_t>(m_pTop);
    const uintptr_t at = (top + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
    if (m_pTop && at + bytes <= reinterpret_cast<uintptr_t>(m_pEnd) && at + bytes >= at) {
        m_pTop = reinterpret_cast<u8*>(at + bytes);
        return reinterpret_cast<void*>(at);
    }
    return AllocateSlow(bytes, alignment);
}
