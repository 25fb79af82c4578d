// ArrayFixed<T>: growable array of objects over a MemObjPoolFixed. Slots never move: the
// address of element i stays valid while the array grows, until Clear or destruction.
// RemoveAt shifts values down by assignment (the slots stay, their contents move).
#pragma once

#include "Tessam/MemPool.h"

template <typename T>
class ArrayFixed {
public:
    explicit ArrayFixed(i32 growSize = 0) : m_pool(growSize), m_items(0) {}

    // count copies of prototype.
    ArrayFixed(i32 count, const T& prototype, i32 growSize = 0) : m_pool(growSize), m_items(0) {
        if (count > 0) {
            m_pool.Resize(count);
            for (i32 i = 0; i < count; ++i) {
                new (m_pool.Element(i)) T(prototype);
                ++m_items;
            }
        }
    }

    ~ArrayFixed() { Clear(); }

    ArrayFixed(const ArrayFixed& other) : m_pool(other.m_pool.GetGrowSize()), m_items(0) { CopyFrom(other); }
    ArrayFixed& operator=(const ArrayFixed& other) {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    ArrayFixed(ArrayFixed&& other) noexcept : m_pool(std::move(other.m_pool)), m_items(other.m_items) {
        other.m_items = 0;
    }
    ArrayFixed& operator=(ArrayFixed&& other) noexcept {
        if (this != &other) {
            Clear();
            m_pool = std::move(other.m_pool);
            m_items = other.m_items;
            other.m_items = 0;
        }
        return *this;
    }

    // Copy-constructs value in the next slot; returns the new element.
    T& Add(const T& value) {
        if (m_items == m_pool.GetAllocations())
            m_pool.Grow();  // old slots stay, so value stays valid
        T* slot = m_pool.Element(m_items);
        new (slot) T(value);
        ++m_items;
        return *slot;
    }

    T& Add(T&& value) {
        if (m_items == m_pool.GetAllocations())
            m_pool.Grow();
        T* slot = m_pool.Element(m_items);
        new (slot) T(std::move(value));
        ++m_items;
        return *slot;
    }

    // Default-constructs a new element.
    T& AddDefault() {
        if (m_items == m_pool.GetAllocations())
            m_pool.Grow();
        T* slot = m_pool.Element(m_items);
        new (slot) T();
        ++m_items;
        return *slot;
    }

    void RemoveLast() {
        TESSAM_ASSERT(m_items > 0);
        --m_items;
        m_pool.Element(m_items)->~T();
    }

    // Moves the values after index down one slot and destroys the last.
    void RemoveAt(i32 index) {
        TESSAM_ASSERT(index >= 0 && index < m_items);
        for (i32 i = index; i + 1 < m_items; ++i)
            *m_pool.Element(i) = std::move(*m_pool.Element(i + 1));
        RemoveLast();
    }

    // Destroys every element, keeps the blocks.
    void RemoveAll() {
        for (i32 i = 0; i < m_items; ++i)
            m_pool.Element(i)->~T();
        m_items = 0;
    }

    // Destroys every element and frees the pool.
    void Clear() {
        RemoveAll();
        m_pool.Free();
    }

    void Reserve(i32 n) { m_pool.Resize(n); }

    T& operator[](i32 i) {
        TESSAM_ASSERT(i >= 0 && i < m_items);
        return *m_pool.Element(i);
    }
    const T& operator[](i32 i) const {
        TESSAM_ASSERT(i >= 0 && i < m_items);
        return *m_pool.Element(i);
    }
    T& Last() { return (*this)[m_items - 1]; }
    const T& Last() const { return (*this)[m_items - 1]; }

    i32 GetCount() const { return m_items; }
    bool IsEmpty() const { return m_items == 0; }
    i32 GetCapacity() const { return m_pool.GetAllocations(); }
    i32 GetGrowSize() const { return m_pool.GetGrowSize(); }
    const MemObjPoolFixed<T>& GetPool() const { return m_pool; }

    template <typename A, typename E>
    class Iter {
    public:
        Iter(A* a, i32 i) : m_a(a), m_i(i) {}
        E& operator*() const { return (*m_a)[m_i]; }
        E* operator->() const { return &(*m_a)[m_i]; }
        Iter& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const Iter& o) const { return m_i != o.m_i; }
        bool operator==(const Iter& o) const { return m_i == o.m_i; }

    private:
        A* m_a;
        i32 m_i;
    };
    Iter<ArrayFixed, T> begin() { return {this, 0}; }
    Iter<ArrayFixed, T> end() { return {this, m_items}; }
    Iter<const ArrayFixed, const T> begin() const { return {this, 0}; }
    Iter<const ArrayFixed, const T> end() const { return {this, m_items}; }

private:
    void CopyFrom(const ArrayFixed& other) {
        if (other.m_items > m_pool.GetAllocations())
            m_pool.Resize(other.m_items);
        for (i32 i = 0; i < other.m_items; ++i) {
            new (m_pool.Element(i)) T(other[i]);
            ++m_items;
        }
    }

    MemObjPoolFixed<T> m_pool;
    i32 m_items;
};
