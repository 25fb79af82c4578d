// HashMap<K,V>: chained hash map. Buckets are LinkedLists held in an ArrayFixed, so entries
// never move while the map lives. A handle is (bucket << 16) | node index; -1 means absent.
//
// Keys: 32-bit integers (k * 0x9E3779B9), 64-bit integers (FNV-1a over the 8 bytes, least
// significant first, then * 0x9E3779B9), const char* (the pointer is stored: the caller keeps
// the text alive), CString<char> and CString<wchar_t> (copied). Strings hash with 32-bit FNV-1a,
// narrow characters taken as signed bytes, then * 0x9E3779B9. Power-of-two bucket counts pick
// by mask, others by modulus.
//
//   i32 h = map.Find(key); if (h != -1) use(map.Get(h));
//   for (i32 h = map.First(); h != -1; h = map.Next(h)) use(map.GetKey(h), map.Get(h));
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/LinkedList.h"

constexpr u32 kHashGolden = 0x9E3779B9u;
constexpr u32 kFnvOffset = 0x811C9DC5u;
constexpr u32 kFnvPrime = 16777619u;

inline u32 HashFnvNarrow(const char* s) {
    u32 h = kFnvOffset;
    if (s)
        for (; *s; ++s)
            h = (h ^ static_cast<u32>(static_cast<i32>(static_cast<signed char>(*s)))) * kFnvPrime;
    return h * kHashGolden;
}

inline u32 HashFnvNarrow(const char* s, i32 n) {
    u32 h = kFnvOffset;
    for (i32 i = 0; i < n; ++i)
        h = (h ^ static_cast<u32>(static_cast<i32>(static_cast<signed char>(s[i])))) * kFnvPrime;
    return h * kHashGolden;
}

inline u32 HashFnvWide(const wchar_t* s, i32 n) {
    u32 h = kFnvOffset;
    for (i32 i = 0; i < n; ++i)
        h = (h ^ static_cast<u32>(s[i])) * kFnvPrime;
    return h * kHashGolden;
}

inline u32 HashU64(u64 k) {
    u32 h = kFnvOffset;
    for (int i = 0; i < 8; ++i)
        h = (h ^ static_cast<u32>((k >> (8 * i)) & 0xFF)) * kFnvPrime;
    return h * kHashGolden;
}

template <typename K>
struct HashKeyTraits;

template <>
struct HashKeyTraits<u32> {
    static u32 Hash(u32 k) { return k * kHashGolden; }
    static bool Equal(u32 a, u32 b) { return a == b; }
};
template <>
struct HashKeyTraits<i32> {
    static u32 Hash(i32 k) { return static_cast<u32>(k) * kHashGolden; }
    static bool Equal(i32 a, i32 b) { return a == b; }
};
template <>
struct HashKeyTraits<u64> {
    static u32 Hash(u64 k) { return HashU64(k); }
    static bool Equal(u64 a, u64 b) { return a == b; }
};
template <>
struct HashKeyTraits<i64> {
    static u32 Hash(i64 k) { return HashU64(static_cast<u64>(k)); }
    static bool Equal(i64 a, i64 b) { return a == b; }
};
// A null text is the empty key.
template <>
struct HashKeyTraits<const char*> {
    static u32 Hash(const char* k) { return HashFnvNarrow(k); }
    static bool Equal(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
};
template <>
struct HashKeyTraits<CString<char>> {
    static u32 Hash(const CString<char>& k) { return HashFnvNarrow(k.GetBuffer(), k.GetLength()); }
    static bool Equal(const CString<char>& a, const CString<char>& b) { return a == b; }
};
template <>
struct HashKeyTraits<CString<wchar_t>> {
    static u32 Hash(const CString<wchar_t>& k) { return HashFnvWide(k.GetBuffer(), k.GetLength()); }
    static bool Equal(const CString<wchar_t>& a, const CString<wchar_t>& b) { return a == b; }
};

template <typename K, typename V>
class HashMap {
public:
    struct hashnode {
        K key;
        V value;
    };
    typedef LinkedList<hashnode> Bucket;

    explicit HashMap(i32 bucketCount, i32 nodesPerBucket = 0, i32 growSize = 0)
        : m_buckets(bucketCount < 1 ? 1 : bucketCount, Bucket(nodesPerBucket, growSize), 1),
          m_items(m_buckets.GetCount() * nodesPerBucket),
          m_collisions(0),
          m_bucketCount(m_buckets.GetCount()),
          m_growSize(growSize) {
        u32 n = static_cast<u32>(m_bucketCount);
        TESSAM_ASSERT(n <= 0xFFFF);
        m_bPowerOfTwo = n >= 2 && (n & (n - 1)) == 0;
        m_modMask = m_bPowerOfTwo ? n - 1 : n;
    }

    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    static u32 Hash(const K& key) { return HashKeyTraits<K>::Hash(key); }

    i32 BucketOf(const K& key) const {
        u32 h = Hash(key);
        return static_cast<i32>(m_bPowerOfTwo ? (h & m_modMask) : (h % m_modMask));
    }

    i32 Find(const K& key) const {
        if (m_buckets.GetCount() == 0)
            return -1;  // cleared
        i32 b = BucketOf(key);
        const Bucket& list = m_buckets[b];
        for (i32 i = list.GetHead(); i != -1; i = list.Next(i))
            if (HashKeyTraits<K>::Equal(list[i].key, key))
                return MakeHandle(b, i);
        return -1;
    }

    bool Contains(const K& key) const { return Find(key) != -1; }

    // Replaces the value of a present key (and its key); otherwise appends at the bucket's tail.
    i32 Insert(const K& key, const V& value) {
        if (m_buckets.GetCount() == 0) {  // cleared: bring the buckets back
            Bucket prototype(0, m_growSize);
            m_buckets.Reserve(m_bucketCount);
            for (i32 i = 0; i < m_bucketCount; ++i)
                m_buckets.Add(prototype);
        }
        i32 b = BucketOf(key);
        Bucket& list = m_buckets[b];
        for (i32 i = list.GetHead(); i != -1; i = list.Next(i)) {
            if (HashKeyTraits<K>::Equal(list[i].key, key)) {
                list[i].key = key;
                list[i].value = value;
                return MakeHandle(b, i);
            }
        }
        if (list.GetCount() > 0)
            ++m_collisions;
        if (list.GetCount() >= 0xFFFF)
            TessamAssertFailed("HashMap bucket holds 65535 nodes", __FILE__, __LINE__);
        i32 node = list.AddTail(hashnode{key, value});
        ++m_items;
        return MakeHandle(b, node);
    }

    V& Get(i32 handle) { return Node(handle).value; }
    const V& Get(i32 handle) const { return Node(handle).value; }
    const K& GetKey(i32 handle) const { return Node(handle).key; }

    // Pointer to the value of key, or null.
    V* Lookup(const K& key) {
        i32 h = Find(key);
        return h == -1 ? nullptr : &Get(h);
    }

    void Remove(i32 handle) {
        TESSAM_ASSERT(handle != -1);
        m_buckets[BucketIndex(handle)].Remove(NodeIndex(handle));
        --m_items;
    }

    bool RemoveKey(const K& key) {
        i32 h = Find(key);
        if (h == -1)
            return false;
        Remove(h);
        return true;
    }

    // Empties every bucket list; the bucket array stays.
    void RemoveAll() {
        for (i32 b = 0; b < m_buckets.GetCount(); ++b)
            m_buckets[b].RemoveAll();
        m_items = 0;
    }

    // Empties every bucket and frees the bucket array; the next Insert builds it again.
    void Clear() {
        m_buckets.Clear();
        m_items = 0;
    }

    // Walk every entry: bucket order, then list order.
    i32 First() const { return FirstFrom(0); }
    i32 Next(i32 handle) const {
        i32 b = BucketIndex(handle);
        i32 n = m_buckets[b].Next(NodeIndex(handle));
        if (n != -1)
            return MakeHandle(b, n);
        return FirstFrom(b + 1);
    }

    i32 GetCount() const { return m_items; }
    i32 GetBucketCount() const { return m_bucketCount; }
    u32 GetCollisions() const { return m_collisions; }
    bool IsPowerOfTwo() const { return m_bPowerOfTwo; }
    u32 GetModMask() const { return m_modMask; }
    const Bucket& GetBucket(i32 b) const { return m_buckets[b]; }

    static i32 BucketIndex(i32 handle) { return static_cast<i32>(static_cast<u32>(handle) >> 16); }
    static i32 NodeIndex(i32 handle) { return static_cast<i32>(static_cast<u32>(handle) & 0xFFFF); }
    static i32 MakeHandle(i32 bucket, i32 node) {
        return static_cast<i32>((static_cast<u32>(bucket) << 16) | static_cast<u32>(node));
    }

private:
    i32 FirstFrom(i32 b) const {
        for (; b < m_buckets.GetCount(); ++b)
            if (m_buckets[b].GetHead() != -1)
                return MakeHandle(b, m_buckets[b].GetHead());
        return -1;
    }
    hashnode& Node(i32 handle) {
        TESSAM_ASSERT(handle != -1);
        return m_buckets[BucketIndex(handle)][NodeIndex(handle)];
    }
    const hashnode& Node(i32 handle) const {
        TESSAM_ASSERT(handle != -1);
        return m_buckets[BucketIndex(handle)][NodeIndex(handle)];
    }

    ArrayFixed<Bucket> m_buckets;
    i32 m_items;
    bool m_bPowerOfTwo;
    u32 m_modMask;
    u32 m_collisions;
    i32 m_bucketCount;
    i32 m_growSize;
};
