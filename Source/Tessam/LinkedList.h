// LinkedList<T>: doubly linked list whose nodes live in a MemObjPoolFixed and link by index.
// Nodes never move; removed nodes go to a free list (chained through next) and are reused
// before the pool grows. Index -1 means none.
//
//   for (i32 i = list.GetHead(); i != -1; i = list.Next(i)) use(list[i]);
//   for (i32 i = list.GetHead(); i != -1;) i = keep(list[i]) ? list.Next(i) : list.Remove(i);
#pragma once

#include "Tessam/MemPool.h"

template <typename T>
class LinkedList {
public:
    struct Node {
        T value;
        i32 prev;
        i32 next;
    };

    // An empty list with its pool sized to n, then n default values appended.
    explicit LinkedList(i32 n = 0, i32 growSize = 0)
        : m_pool(growSize), m_count(0), m_head(-1), m_tail(-1), m_freeHead(-1), m_used(0) {
        if (n > 0) {
            m_pool.Resize(n);
            for (i32 i = 0; i < n; ++i)
                AddTail(T());
        }
    }

    LinkedList(const LinkedList& other)
        : m_pool(0), m_count(0), m_head(-1), m_tail(-1), m_freeHead(-1), m_used(0) {
        if (other.m_count > 0)
            m_pool.Resize(other.m_count);
        for (i32 i = other.m_head; i != -1; i = other.Next(i))
            AddTail(other[i]);
    }

    LinkedList& operator=(const LinkedList& other) {
        if (this != &other) {
            RemoveAll();
            for (i32 i = other.m_head; i != -1; i = other.Next(i))
                AddTail(other[i]);
        }
        return *this;
    }

    ~LinkedList() {
        RemoveAll();
        m_pool.Free();
    }

    // Takes the free head, or the lowest index never handed out (growing the pool when needed).
    // The returned node is linked nowhere and holds no value yet.
    i32 AllocNode() {
        i32 index;
        if (m_freeHead != -1) {
            index = m_freeHead;
            m_freeHead = NodeAt(index).next;
        } else {
            if (m_used == m_pool.GetAllocations())
                m_pool.Grow();
            index = m_used++;
        }
        ++m_count;
        Node& node = NodeAt(index);
        node.prev = -1;
        node.next = -1;
        return index;
    }

    // Links a new node holding a copy of value before node index (at the tail when index is -1).
    i32 InsertBefore(i32 index, const T& value) {
        T copy(value);  // value may be an element of this list
        i32 n = AllocNode();
        new (&NodeAt(n).value) T(std::move(copy));
        Link(n, index);
        return n;
    }

    i32 InsertAfter(i32 index, const T& value) {
        return InsertBefore(index == -1 ? m_head : NodeAt(index).next, value);
    }
    i32 AddTail(const T& value) { return InsertBefore(-1, value); }
    i32 AddHead(const T& value) { return InsertBefore(m_head, value); }

    // Unlinks and destroys the node's value, recycles the node; returns the index that followed it.
    i32 Remove(i32 index) {
        TESSAM_ASSERT(IsLive(index));
        Node& node = NodeAt(index);
        i32 following = node.next;
        if (node.prev != -1)
            NodeAt(node.prev).next = node.next;
        else
            m_head = node.next;
        if (node.next != -1)
            NodeAt(node.next).prev = node.prev;
        else
            m_tail = node.prev;
        node.value.~T();
        node.prev = -1;
        node.next = m_freeHead;
        m_freeHead = index;
        --m_count;
        return following;
    }

    // Destroys every value and pushes the nodes onto the free list in list order.
    void RemoveAll() {
        i32 i = m_head;
        while (i != -1) {
            Node& node = NodeAt(i);
            i32 next = node.next;
            node.value.~T();
            node.prev = -1;
            node.next = m_freeHead;
            m_freeHead = i;
            i = next;
        }
        m_count = 0;
        m_head = -1;
        m_tail = -1;
    }

    // Index of the first node (from the head) whose value equals value, or -1.
    i32 Find(const T& value) const {
        for (i32 i = m_head; i != -1; i = NodeAt(i).next)
            if (NodeAt(i).value == value)
                return i;
        return -1;
    }

    T& operator[](i32 index) {
        TESSAM_ASSERT(IsLive(index));
        return NodeAt(index).value;
    }
    const T& operator[](i32 index) const {
        TESSAM_ASSERT(IsLive(index));
        return NodeAt(index).value;
    }
    Node& GetNode(i32 index) { return NodeAt(index); }
    const Node& GetNode(i32 index) const { return NodeAt(index); }

    i32 Next(i32 index) const { return NodeAt(index).next; }
    i32 Prev(i32 index) const { return NodeAt(index).prev; }
    i32 GetHead() const { return m_head; }
    i32 GetTail() const { return m_tail; }
    i32 GetFreeHead() const { return m_freeHead; }
    i32 GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    i32 GetCapacity() const { return m_pool.GetAllocations(); }

    template <typename L, typename E>
    class Iter {
    public:
        Iter(L* l, i32 i) : m_l(l), m_i(i) {}
        E& operator*() const { return (*m_l)[m_i]; }
        E* operator->() const { return &(*m_l)[m_i]; }
        Iter& operator++() {
            m_i = m_l->Next(m_i);
            return *this;
        }
        bool operator!=(const Iter& o) const { return m_i != o.m_i; }
        bool operator==(const Iter& o) const { return m_i == o.m_i; }
        i32 Index() const { return m_i; }

    private:
        L* m_l;
        i32 m_i;
    };
    Iter<LinkedList, T> begin() { return {this, m_head}; }
    Iter<LinkedList, T> end() { return {this, -1}; }
    Iter<const LinkedList, const T> begin() const { return {this, m_head}; }
    Iter<const LinkedList, const T> end() const { return {this, -1}; }

private:
    Node& NodeAt(i32 index) const {
        TESSAM_ASSERT(index >= 0 && index < m_used);
        return *m_pool.Element(index);
    }

    // A node is live when it is the head or has a predecessor; debug check only.
    bool IsLive(i32 index) const {
        if (index < 0 || index >= m_used)
            return false;
        return index == m_head || NodeAt(index).prev != -1;
    }

    void Link(i32 n, i32 before) {
        Node& node = NodeAt(n);
        if (before == -1) {
            node.prev = m_tail;
            node.next = -1;
            if (m_tail != -1)
                NodeAt(m_tail).next = n;
            m_tail = n;
        } else {
            Node& b = NodeAt(before);
            node.prev = b.prev;
            node.next = before;
            if (b.prev != -1)
                NodeAt(b.prev).next = n;
            b.prev = n;
        }
        if (node.prev == -1)
            m_head = n;
    }

    MemObjPoolFixed<Node> m_pool;
    i32 m_count;
    i32 m_head;
    i32 m_tail;
    i32 m_freeHead;
    i32 m_used;  // indices ever handed out; equals count while the free list is empty
};
