// Memory pools under every engine container.
//
// MemPodPool<T>: one growable malloc'd buffer of plain values (may move when it grows).
// MemObjPoolFixed<T>: a table of element addresses over allocation blocks that never move
// or get freed before the whole pool is, so an element's address is stable for the pool's life.
//
// One growth rule everywhere: new capacity = capacity + grow size, or capacity * 2 when the
// grow size is 0, and at least 1. Pools are single-threaded; callers share them under a lock.
#pragma once

#include "Tessam/Types.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// On in debug builds and wherever TESSAM_KEEP_ASSERTS is defined (the fuzz and sanitizer builds).
#ifndef TESSAM_ASSERT
#if defined(NDEBUG) && !defined(TESSAM_KEEP_ASSERTS)
#define TESSAM_ASSERT(cond) ((void)0)
#else
#define TESSAM_ASSERT(cond) ((cond) ? (void)0 : ::TessamAssertFailed(#cond, __FILE__, __LINE__))
#endif
#endif

[[noreturn]] inline void TessamAssertFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "Tessam assertion failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

// Out of memory is not something the engine can recover from; stop with a message instead of
// writing through a null pointer.
[[noreturn]] inline void TessamOutOfMemory(size_t bytes) {
    std::fprintf(stderr, "Tessam: out of memory (%zu bytes)\n", bytes);
    std::abort();
}

// Counts are i32: the rule is worked out in 64 bits and stops at the largest count. A pool
// that is already that large cannot grow and stops like any other failed allocation.
inline i32 TessamGrowCapacity(i32 allocations, i32 growSize) {
    i64 next = growSize > 0 ? static_cast<i64>(allocations) + growSize : static_cast<i64>(allocations) * 2;
    if (next > INT32_MAX) {
        if (allocations >= INT32_MAX) {
            std::fprintf(stderr, "Tessam: a container cannot hold more than %d elements\n", INT32_MAX);
            std::abort();
        }
        next = INT32_MAX;
    }
    return next < 1 ? 1 : static_cast<i32>(next);
}

template <typename T>
class MemPodPool {
    static_assert(std::is_trivially_copyable_v<T>, "MemPodPool holds plain values only");

public:
    explicit MemPodPool(i32 growSize = 0) : m_pMemory(nullptr), m_GrowSize(growSize), m_Allocations(0) {}
    ~MemPodPool() { Free(); }

    MemPodPool(const MemPodPool&) = delete;
    MemPodPool& operator=(const MemPodPool&) = delete;

    MemPodPool(MemPodPool&& other) noexcept
        : m_pMemory(other.m_pMemory), m_GrowSize(other.m_GrowSize), m_Allocations(other.m_Allocations) {
        other.m_pMemory = nullptr;
        other.m_Allocations = 0;
    }
    MemPodPool& operator=(MemPodPool&& other) noexcept {
        if (this != &other) {
            Free();
            m_pMemory = other.m_pMemory;
            m_GrowSize = other.m_GrowSize;
            m_Allocations = other.m_Allocations;
            other.m_pMemory = nullptr;
            other.m_Allocations = 0;
        }
        return *this;
    }

    // Reallocates to exactly n elements when the capacity is below n; never shrinks.
    void Reserve(i32 n) {
        if (m_Allocations >= n)
            return;
        Realloc(n);
    }

    // Applies the growth rule; returns the new capacity.
    i32 Grow() {
        Realloc(TessamGrowCapacity(m_Allocations, m_GrowSize));
        return m_Allocations;
    }

    void Free() {
        std::free(m_pMemory);
        m_pMemory = nullptr;
        m_Allocations = 0;
    }

    // Hands the buffer over to the caller (who frees it with free()).
    T* Release() {
        T* p = m_pMemory;
        m_pMemory = nullptr;
        m_Allocations = 0;
        return p;
    }

    T* GetMemory() { return m_pMemory; }
    const T* GetMemory() const { return m_pMemory; }
    i32 GetAllocations() const { return m_Allocations; }
    i32 GetGrowSize() const { return m_GrowSize; }
    void SetGrowSize(i32 growSize) { m_GrowSize = growSize < 0 ? 0 : growSize; }

private:
    void Realloc(i32 n) {
        size_t bytes = sizeof(T) * static_cast<size_t>(n);
        void* p = std::realloc(static_cast<void*>(m_pMemory), bytes);
        if (!p)
            TessamOutOfMemory(bytes);
        m_pMemory = static_cast<T*>(p);
        m_Allocations = n;
    }

    T* m_pMemory;
    i32 m_GrowSize;
    i32 m_Allocations;
};

template <typename T>
struct MEMBLOCK {
    T* element;    // address of the element with this table index
    i32 blockEnd;  // first entry of a block only: one past the block's last index
};

// Raw storage only: elements are constructed and destroyed by the owning container.
template <typename T>
class MemObjPoolFixed {
public:
    explicit MemObjPoolFixed(i32 growSize = 0) : m_pMemory(nullptr), m_GrowSize(growSize), m_Allocations(0) {}
    ~MemObjPoolFixed() { Free(); }

    MemObjPoolFixed(const MemObjPoolFixed&) = delete;
    MemObjPoolFixed& operator=(const MemObjPoolFixed&) = delete;

    MemObjPoolFixed(MemObjPoolFixed&& other) noexcept
        : m_pMemory(other.m_pMemory), m_GrowSize(other.m_GrowSize), m_Allocations(other.m_Allocations) {
        other.m_pMemory = nullptr;
        other.m_Allocations = 0;
    }
    MemObjPoolFixed& operator=(MemObjPoolFixed&& other) noexcept {
        if (this != &other) {
            Free();
            m_pMemory = other.m_pMemory;
            m_GrowSize = other.m_GrowSize;
            m_Allocations = other.m_Allocations;
            other.m_pMemory = nullptr;
            other.m_Allocations = 0;
        }
        return *this;
    }

    // Grows the pool to n elements with one new block for the added entries. Only grows.
    void Resize(i32 n) {
        if (n <= m_Allocations)
            return;
        i32 c = m_Allocations;
        size_t tableBytes = sizeof(MEMBLOCK<T>) * static_cast<size_t>(n);
        void* table = std::realloc(static_cast<void*>(m_pMemory), tableBytes);
        if (!table)
            TessamOutOfMemory(tableBytes);
        m_pMemory = static_cast<MEMBLOCK<T>*>(table);
        T* block = AllocBlock(n - c);
        for (i32 i = c; i < n; ++i) {
            m_pMemory[i].element = block + (i - c);
            m_pMemory[i].blockEnd = 0;
        }
        m_pMemory[c].blockEnd = n;
        m_Allocations = n;
    }

    // Applies the growth rule; returns the new capacity.
    i32 Grow() {
        Resize(TessamGrowCapacity(m_Allocations, m_GrowSize));
        return m_Allocations;
    }

    // Frees every block and the table. Element destructors are the owner's business.
    void Free() {
        i32 i = 0;
        while (i < m_Allocations) {
            i32 end = m_pMemory[i].blockEnd;
            FreeBlock(m_pMemory[i].element);
            i = end;
        }
        std::free(m_pMemory);
        m_pMemory = nullptr;
        m_Allocations = 0;
    }

    // Number of allocation blocks, walked the same way Free walks them.
    i32 GetBlockCount() const {
        i32 blocks = 0;
        for (i32 i = 0; i < m_Allocations; i = m_pMemory[i].blockEnd)
            ++blocks;
        return blocks;
    }

    T* Element(i32 i) const {
        TESSAM_ASSERT(i >= 0 && i < m_Allocations);
        return m_pMemory[i].element;
    }

    const MEMBLOCK<T>* GetTable() const { return m_pMemory; }
    i32 GetAllocations() const { return m_Allocations; }
    i32 GetGrowSize() const { return m_GrowSize; }
    void SetGrowSize(i32 growSize) { m_GrowSize = growSize < 0 ? 0 : growSize; }

private:
    static T* AllocBlock(i32 count) {
        size_t bytes = sizeof(T) * static_cast<size_t>(count);
        void* p = ::operator new(bytes, std::align_val_t(alignof(T)), std::nothrow);
        if (!p)
            TessamOutOfMemory(bytes);
        return static_cast<T*>(p);
    }
    static void FreeBlock(T* block) {
        ::operator delete(static_cast<void*>(block), std::align_val_t(alignof(T)));
    }

    MEMBLOCK<T>* m_pMemory;
    i32 m_GrowSize;
    i32 m_Allocations;
};
