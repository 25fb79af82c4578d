// Array<T>: growable array of plain values over one contiguous MemPodPool buffer.
// Elements may move when the array grows: do not keep pointers into it across an Add.
// Use ArrayFixed for objects or when addresses must stay put.
#pragma once

#include "Tessam/MemPool.h"

template <typename T>
class Array {
public:
    explicit Array(i32 growSize = 0) : m_pool(growSize), m_items(0) {}
    ~Array() { Clear(); }

    Array(const Array& other) : m_pool(other.m_pool.GetGrowSize()), m_items(0) { CopyFrom(other); }
    Array& operator=(const Array& other) {
        if (this != &other) {
            m_items = 0;
            CopyFrom(other);
        }
        return *this;
    }
    Array(Array&& other) noexcept : m_pool(std::move(other.m_pool)), m_items(other.m_items) {
        other.m_items = 0;
    }
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            m_pool = std::move(other.m_pool);
            m_items = other.m_items;
            other.m_items = 0;
        }
        return *this;
    }

    // Appends a copy of value; returns its index.
    i32 Add(const T& value) {
        if (m_items == m_pool.GetAllocations()) {
            T copy = value;  // value may live inside the buffer that is about to move
            m_pool.Grow();
            m_pool.GetMemory()[m_items] = copy;
        } else {
            m_pool.GetMemory()[m_items] = value;
        }
        return m_items++;
    }

    // Inserts at index (clamped to [0, count]), moving the tail up.
    void InsertAt(i32 index, const T& value) {
        if (index < 0)
            index = 0;
        if (index > m_items)
            index = m_items;
        T copy = value;
        if (m_items == m_pool.GetAllocations())
            m_pool.Grow();
        T* p = m_pool.GetMemory();
        std::memmove(static_cast<void*>(p + index + 1), static_cast<const void*>(p + index),
                     sizeof(T) * static_cast<size_t>(m_items - index));
        p[index] = copy;
        ++m_items;
    }

    // Removes the element at index, moving the tail down.
    void RemoveAt(i32 index) {
        TESSAM_ASSERT(index >= 0 && index < m_items);
        T* p = m_pool.GetMemory();
        std::memmove(static_cast<void*>(p + index), static_cast<const void*>(p + index + 1),
                     sizeof(T) * static_cast<size_t>(m_items - index - 1));
        --m_items;
    }

    void RemoveLast() {
        TESSAM_ASSERT(m_items > 0);
        --m_items;
    }

    // Count 0, buffer kept.
    void RemoveAll() { m_items = 0; }

    // Frees the buffer: capacity 0, count 0.
    void Clear() {
        m_pool.Free();
        m_items = 0;
    }

    void Reserve(i32 n) { m_pool.Reserve(n); }

    // Sets the count; new elements are zero-filled.
    void SetCount(i32 n) {
        if (n < 0)
            n = 0;
        m_pool.Reserve(n);
        if (n > m_items)
            std::memset(static_cast<void*>(m_pool.GetMemory() + m_items), 0,
                        sizeof(T) * static_cast<size_t>(n - m_items));
        m_items = n;
    }

    // Index of the first element equal to value, or -1.
    i32 Find(const T& value) const {
        for (i32 i = 0; i < m_items; ++i)
            if (m_pool.GetMemory()[i] == value)
                return i;
        return -1;
    }

    T& operator[](i32 i) {
        TESSAM_ASSERT(i >= 0 && i < m_items);
        return m_pool.GetMemory()[i];
    }
    const T& operator[](i32 i) const {
        TESSAM_ASSERT(i >= 0 && i < m_items);
        return m_pool.GetMemory()[i];
    }
    T& Last() { return (*this)[m_items - 1]; }
    const T& Last() const { return (*this)[m_items - 1]; }

    i32 GetCount() const { return m_items; }
    bool IsEmpty() const { return m_items == 0; }
    i32 GetCapacity() const { return m_pool.GetAllocations(); }
    i32 GetGrowSize() const { return m_pool.GetGrowSize(); }
    void SetGrowSize(i32 growSize) { m_pool.SetGrowSize(growSize); }
    T* GetData() { return m_pool.GetMemory(); }
    const T* GetData() const { return m_pool.GetMemory(); }

    T* begin() { return m_pool.GetMemory(); }
    T* end() { return m_pool.GetMemory() + m_items; }
    const T* begin() const { return m_pool.GetMemory(); }
    const T* end() const { return m_pool.GetMemory() + m_items; }

private:
    void CopyFrom(const Array& other) {
        if (other.m_items == 0)
            return;
        m_pool.Reserve(other.m_items);
        std::memcpy(static_cast<void*>(m_pool.GetMemory()),
                    static_cast<const void*>(other.m_pool.GetMemory()),
                    sizeof(T) * static_cast<size_t>(other.m_items));
        m_items = other.m_items;
    }

    MemPodPool<T> m_pool;
    i32 m_items;
};
