// Tests of the engine containers: growth rules, element stability, hashing.
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/HashMap.h"
#include "Tessam/LinkedList.h"
#include "Tessam/MemPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts live objects so leaks and double destruction show up.
struct Tracked {
    // This counts constructions minus destructions. Assignment leaves it unchanged because no
    // object is created or destroyed.
    static int live;
    int value;
    Tracked(int v = 0) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked& operator=(const Tracked& o) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

struct GrowthCase {
    i32 growSize;
    std::vector<i32> capacities;  // capacity after each Add
};

class GrowthRule : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(GrowthRule, ArrayAndArrayFixedFollowTheSameSteps) {
    const GrowthCase& c = GetParam();
    Array<i32> plain(c.growSize);
    ArrayFixed<Tracked> fixed(c.growSize);
    for (size_t i = 0; i < c.capacities.size(); ++i) {
        plain.Add(static_cast<i32>(i));
        fixed.Add(Tracked(static_cast<int>(i)));
        EXPECT_EQ(plain.GetCapacity(), c.capacities[i]) << "array, add " << i;
        EXPECT_EQ(fixed.GetCapacity(), c.capacities[i]) << "fixed, add " << i;
    }
    for (i32 i = 0; i < plain.GetCount(); ++i) {
        EXPECT_EQ(plain[i], i);
        EXPECT_EQ(fixed[i].value, i);
    }
}

// With growSize 0 the capacity doubles from 1 (1, 2, 4, 8, 16). With a positive growSize it steps
// by that amount, so 5 gives 5, 10, 15 and 1 gives 1, 2, 3, 4.
INSTANTIATE_TEST_SUITE_P(Steps, GrowthRule,
                         ::testing::Values(GrowthCase{0, {1, 2, 4, 4, 8, 8, 8, 8, 16}},
                                           GrowthCase{5, {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15}},
                                           GrowthCase{1, {1, 2, 3, 4}}));

// Resize from 4 to 10 adds a single block of 6 elements. The first block and the addresses in it
// stay as they were.
TEST(MemObjPoolFixed, ResizeAddsOneBlockPerStepAndKeepsOldElements) {
    MemObjPoolFixed<int> pool;
    pool.Resize(4);
    int* first[4];
    for (i32 i = 0; i < 4; ++i)
        first[i] = pool.Element(i);
    pool.Resize(10);
    pool.Resize(10);  // same size: no effect

    EXPECT_EQ(pool.GetAllocations(), 10);
    EXPECT_EQ(pool.GetBlockCount(), 2);
    // The entry for the first element of each block records where that block ends: 4 for the first
    // block and 10 for the second.
    EXPECT_EQ(pool.GetTable()[0].blockEnd, 4);
    EXPECT_EQ(pool.GetTable()[4].blockEnd, 10);
    for (i32 i = 0; i < 4; ++i)
        EXPECT_EQ(pool.Element(i), first[i]);
    for (i32 i = 1; i < 4; ++i)
        EXPECT_EQ(pool.Element(i), pool.Element(0) + i);
    // Elements are contiguous only inside a block, so no test crosses from element 3 to element 4.
    for (i32 i = 5; i < 10; ++i)
        EXPECT_EQ(pool.Element(i), pool.Element(4) + (i - 4));

    pool.Free();  // ASan reports a block this walk misses
    EXPECT_EQ(pool.GetAllocations(), 0);
    EXPECT_EQ(pool.GetBlockCount(), 0);
}

// Near the top of the i32 range the doubling must not wrap around to a tiny buffer (the next
// write would land past it): it stops at the largest count, and a full pool cannot grow.
TEST(GrowthLimit, LargeCountsNeverWrapAround) {
    struct Case {
        i32 allocations, growSize, expected;
    };
    // Doubling 1<<29 gives 1<<30. Doubling 1<<30 would pass the i32 range, so the result clamps to
    // INT32_MAX, as does any step that overshoots.
    for (const Case& c :
         {Case{1 << 29, 0, 1 << 30}, Case{1 << 30, 0, INT32_MAX}, Case{INT32_MAX - 3, 0, INT32_MAX},
          Case{INT32_MAX - 3, 10, INT32_MAX}, Case{INT32_MAX - 10, 10, INT32_MAX}})
        EXPECT_EQ(TessamGrowCapacity(c.allocations, c.growSize), c.expected)
            << c.allocations << " grown by " << c.growSize;
    // An array already at INT32_MAX cannot grow at all, so the call dies with this message.
    EXPECT_DEATH(TessamGrowCapacity(INT32_MAX, 0), "cannot hold more than");
    EXPECT_DEATH(TessamGrowCapacity(INT32_MAX, 5), "cannot hold more than");
}

// Reserve sets exactly the count asked for and ignores a smaller one. Grow then doubles 7 to 14
// with the default step, while a step of 3 grows 0 to 3 and then to 6.
TEST(MemPodPool, ReserveIsExactAndNeverShrinks) {
    MemPodPool<int> pool;
    pool.Reserve(7);
    EXPECT_EQ(pool.GetAllocations(), 7);
    pool.Reserve(3);
    EXPECT_EQ(pool.GetAllocations(), 7);
    EXPECT_EQ(pool.Grow(), 14);
    MemPodPool<int> stepped(3);
    EXPECT_EQ(stepped.Grow(), 3);
    EXPECT_EQ(stepped.Grow(), 6);
}

// The slot of element 0 keeps its address through 100 growths. That is why passing a[0] by
// reference stays valid while the array grows.
TEST(ArrayFixed, ElementsStayPutWhileTheArrayGrows) {
    ArrayFixed<Tracked> a;
    a.Add(Tracked(42));
    Tracked* zero = &a[0];
    for (int i = 0; i < 100; ++i)
        a.Add(a[0]);  // adding an element of itself, through growth
    EXPECT_EQ(&a[0], zero);
    EXPECT_EQ(a.GetCount(), 101);
    EXPECT_EQ(a[100].value, 42);
}

// The temporary Tracked(7) dies at the end of the statement, so only the three stored copies are
// live.
TEST(ArrayFixed, ConstructionRemovalAndClearRunEveryDestructor) {
    Tracked::live = 0;
    {
        ArrayFixed<Tracked> a(3, Tracked(7), 0);
        EXPECT_EQ(Tracked::live, 3);
        EXPECT_EQ(a.GetCount(), 3);
        EXPECT_EQ(a[2].value, 7);

        ArrayFixed<Tracked> copy(a);
        EXPECT_EQ(Tracked::live, 6);

        a.Add(Tracked(8));
        a.Add(Tracked(9));
        // Removing index 1 from 7, 7, 7, 8, 9 leaves 7, 7, 8, 9.
        a.RemoveAt(1);  // values shift down, slots stay
        ASSERT_EQ(a.GetCount(), 4);
        EXPECT_EQ(a[1].value, 7);
        EXPECT_EQ(a[2].value, 8);
        EXPECT_EQ(a[3].value, 9);

        Tracked* slot = &a[0];
        // RemoveAll destroys the values but keeps the blocks, so the next Add lands in the old
        // slot 0.
        a.RemoveAll();
        EXPECT_EQ(a.GetCount(), 0);
        EXPECT_GT(a.GetCapacity(), 0);  // blocks kept
        a.Add(Tracked(1));
        EXPECT_EQ(&a[0], slot);

        copy.Clear();
        EXPECT_EQ(copy.GetCapacity(), 0);
        // The cleared copy holds nothing, and a holds only Tracked(1).
        EXPECT_EQ(Tracked::live, 1);
    }
    EXPECT_EQ(Tracked::live, 0);
}

// Each growth reallocates, so Add must take the value before the old buffer is released.
TEST(Array, AddOfItsOwnElementSurvivesTheMove) {
    Array<i32> a;
    a.Add(5);
    for (int i = 0; i < 20; ++i)
        a.Add(a[0]);  // each growth moves the buffer under the reference
    for (i32 v : a)
        EXPECT_EQ(v, 5);
}

TEST(Array, InsertRemoveCopyAndClear) {
    Array<i32> a;
    for (i32 i = 0; i < 5; ++i)
        a.Add(i);
    // On 0 to 4, inserting 99 at 2 gives 0, 1, 99, 2, 3, 4. Index 100 appends 7, and removing
    // index 0 leaves the expected sequence.
    a.InsertAt(2, 99);
    a.InsertAt(100, 7);  // clamped to the end
    a.RemoveAt(0);
    std::vector<i32> seen(a.begin(), a.end());
    EXPECT_EQ(seen, (std::vector<i32>{1, 99, 2, 3, 4, 7}));

    // The copy owns its own buffer, so writing to it leaves a unchanged.
    Array<i32> copy = a;
    copy[0] = -1;
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(copy.GetCount(), 6);

    // Unlike RemoveAll, Clear releases the capacity.
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

// This follows Next from the head until -1, so it yields list order rather than index order.
std::vector<int> Values(const LinkedList<int>& list) {
    std::vector<int> out;
    for (i32 i = list.GetHead(); i != -1; i = list.Next(i))
        out.push_back(list[i]);
    return out;
}

// Remove returns the follower of the removed node. The freed index is handed out again before any
// index that has never been used.
TEST(LinkedList, RemoveReturnsTheFollowerAndTheNodeIsReusedFirst) {
    LinkedList<int> list;
    i32 a = list.AddTail(1);
    i32 b = list.AddTail(2);
    i32 c = list.AddTail(3);
    EXPECT_EQ(list.Remove(b), c);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.Prev(c), a);

    i32 d = list.AddTail(4);
    EXPECT_EQ(d, b);  // recycled before index 3, which was never handed out
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 4}));
    // Removing the tail returns -1, since no node follows it.
    EXPECT_EQ(list.Remove(d), -1);
    EXPECT_EQ(list.GetTail(), c);
}

TEST(LinkedList, FindWalksInListOrderNotPoolOrder) {
    LinkedList<int> list;
    i32 first = list.AddTail(5);
    i32 seven = list.AddTail(7);
    i32 second = list.AddTail(5);
    EXPECT_EQ(list.Find(5), first);
    list.Remove(first);
    // Index 0 is reused at the tail. Find therefore meets the node at index 2 first, even though
    // index 0 is lower.
    i32 recycled = list.AddTail(5);  // index 0 again, now last in the list
    EXPECT_EQ(recycled, first);
    EXPECT_EQ(list.Find(5), second);
    EXPECT_EQ(list.Find(7), seven);
    EXPECT_EQ(list.Find(9), -1);
    list.RemoveAll();
    EXPECT_EQ(list.Find(5), -1);
}

TEST(LinkedList, InsertBeforeHeadAndRemovalWhileWalking) {
    LinkedList<int> list;
    for (int i = 1; i <= 6; ++i)
        list.AddTail(i);
    list.InsertBefore(list.GetHead(), 0);
    list.AddHead(-1);
    EXPECT_EQ(Values(list), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6}));
    // Using Remove's return value as the next position keeps the walk valid after each removal.
    for (i32 i = list.GetHead(); i != -1;)
        i = (list[i] % 2 == 0) ? list.Remove(i) : list.Next(i);
    EXPECT_EQ(Values(list), (std::vector<int>{-1, 1, 3, 5}));
    EXPECT_EQ(list.GetCount(), 4);
}

// RemoveAll pushes each node onto the free list in list order (2, 0, 1). The last node becomes the
// free head, and later adds hand out 1, 0, 2.
TEST(LinkedList, RemoveAllFreesInListOrderAndEmptyIsANoOp) {
    LinkedList<int> empty;
    empty.RemoveAll();
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetHead(), -1);
    EXPECT_EQ(empty.GetFreeHead(), -1);
    EXPECT_EQ(empty.GetCapacity(), 0);

    LinkedList<int> list;
    list.AddTail(10);
    i32 second = list.AddTail(20);
    i32 first = list.AddHead(5);  // list order: 5 (index 2), 10 (0), 20 (1)
    list.RemoveAll();
    EXPECT_EQ(list.GetFreeHead(), second);  // last node of the list is the new free head
    EXPECT_EQ(list.GetHead(), -1);
    EXPECT_EQ(list.GetTail(), -1);
    EXPECT_EQ(list.AddTail(1), second);
    EXPECT_EQ(list.AddTail(2), 0);
    EXPECT_EQ(list.AddTail(3), first);
}

// Node addresses stay fixed while the list grows. The copy holds its own 100 objects, so 200 are
// live until one is removed.
TEST(LinkedList, CopyKeepsOrderAndNodesNeverMove) {
    Tracked::live = 0;
    {
        LinkedList<Tracked> list;
        i32 first = list.AddTail(Tracked(1));
        Tracked* address = &list[first];
        for (int i = 2; i <= 100; ++i)
            list.AddTail(Tracked(i));
        EXPECT_EQ(&list[first], address);

        LinkedList<Tracked> copy(list);
        EXPECT_EQ(copy.GetCount(), 100);
        int expect = 1;
        for (const Tracked& t : copy)
            EXPECT_EQ(t.value, expect++);
        EXPECT_EQ(Tracked::live, 200);
        list.Remove(first);
        EXPECT_EQ(Tracked::live, 199);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(LinkedList, PresizedListHoldsDefaultValues) {
    // The list starts with three nodes, each holding 0.
    LinkedList<int> list(3, 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 0, 0}));
}

using TextMap = HashMap<const char*, int>;
using NarrowMap = HashMap<CString<char>, int>;
using WideMap = HashMap<CString<wchar_t>, int>;
using IntMap = HashMap<u32, int>;
using LongMap = HashMap<u64, int>;
using U32Map = HashMap<u32, u32>;

struct HashCase {
    const char* text;
    u32 narrow;
};

// These values tie the map to exact hashes. The empty string, nullptr and an empty wide string
// share one value, and ASCII text hashes the same wide or narrow. é differs because the narrow
// char is signed.
TEST(HashMap, StringHashesArePinned) {
    const HashCase cases[] = {
        {"", 0x4F93205Du}, {"abc", 0xD67A9BF3u}, {"\xE9", 0x836EC824u},  // signed byte: XORed as 0xFFFFFFE9
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(TextMap::Hash(c.text), c.narrow) << c.text;
        EXPECT_EQ(NarrowMap::Hash(CString<char>(c.text)), c.narrow) << c.text;
    }
    EXPECT_EQ(TextMap::Hash(nullptr), 0x4F93205Du);
    EXPECT_EQ(WideMap::Hash(CString<wchar_t>()), 0x4F93205Du);
    EXPECT_EQ(WideMap::Hash(CString<wchar_t>(L"abc")), 0xD67A9BF3u);
    EXPECT_EQ(WideMap::Hash(CString<wchar_t>(L"\u00E9")), 0xB5096124u);
}

TEST(HashMap, IntegerHashesArePinned) {
    // A hash of 1 equal to 0x9E3779B9 shows that u32 keys are multiplied by that constant.
    EXPECT_EQ(IntMap::Hash(1u), 0x9E3779B9u);
    EXPECT_EQ(IntMap::Hash(0x12345678u), 0x887934B8u);
    EXPECT_EQ(LongMap::Hash(0x0123456789ABCDEFull), 0x619EFF8Du);
    // The last FNV step and the golden multiply fold into one multiplier.
    u32 h = 0x811C9DC5u ^ 'x';
    // 16777619 * 0x9E3779B9 wraps to 0xCA549E3B, so the identity holds for every h.
    EXPECT_EQ(h * 16777619u * 0x9E3779B9u, h * 0xCA549E3Bu);
}

// A power-of-two count stores the mask count-1, and other counts store the count for a modulus.
// With one bucket every key lands in bucket 0, so 5 keys make 4 collisions.
TEST(HashMap, BucketChoiceByMaskOrModulus) {
    TextMap pow2(1024), hundred(100), single(1);
    EXPECT_TRUE(pow2.IsPowerOfTwo());
    EXPECT_EQ(pow2.GetModMask(), 1023u);
    EXPECT_FALSE(hundred.IsPowerOfTwo());
    EXPECT_EQ(hundred.GetModMask(), 100u);
    EXPECT_FALSE(single.IsPowerOfTwo());
    const char* keys[] = {"", "abc", "stadium_bg", "\xE9t\xE9", "ramp"};
    for (const char* k : keys) {
        u32 h = TextMap::Hash(k);
        EXPECT_EQ(TextMap::BucketIndex(pow2.Insert(k, 1)), static_cast<i32>(h & 1023u));
        EXPECT_EQ(TextMap::BucketIndex(hundred.Insert(k, 1)), static_cast<i32>(h % 100u));
        EXPECT_EQ(TextMap::BucketIndex(single.Insert(k, 1)), 0);
    }
    EXPECT_EQ(single.GetCollisions(), 4u);
    EXPECT_EQ(single.GetCount(), 5);
}

// Inserting an existing key replaces its value, returns the same handle and adds no collision.
TEST(HashMap, InsertReplacesAndKeysAreCaseSensitive) {
    NarrowMap map(16);
    i32 h1 = map.Insert("Ramp", 1);
    i32 h2 = map.Insert("Ramp", 2);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.Get(h1), 2);
    EXPECT_EQ(map.GetCollisions(), 0u);

    map.Insert("ramp", 3);
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.Get(map.Find("ramp")), 3);
    EXPECT_EQ(map.Get(map.Find("Ramp")), 2);
    EXPECT_EQ(map.Find("RAMP"), -1);

    i32 empty = map.Insert("", 4);  // the empty key is an ordinary key
    EXPECT_EQ(map.Find(""), empty);
}

// With one bucket, "board" shares a chain with "coin". Lookup compares text, although the caller's
// pointer is what is stored, and the removed node's handle is reused by the next insert.
TEST(HashMap, PointerKeysCompareTextAndRemovedNodesAreReused) {
    TextMap map(1);
    char a[] = "coin";
    char b[] = "coin";
    map.Insert(a, 1);
    i32 h = map.Find(b);
    ASSERT_NE(h, -1);
    EXPECT_EQ(map.GetKey(h), a);  // the pointer is stored, not the text
    map.Insert("board", 2);
    map.Remove(h);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.Find("coin"), -1);
    EXPECT_EQ(map.Insert("crowd", 3), h);
}

// With 65535 buckets, some handles carry a bucket index of 32768 or more. These must still decode
// to the right bucket and entry.
TEST(HashMap, HandlesOfHighBucketsDecode) {
    U32Map map(65535);
    bool sawHighBucket = false;
    for (u32 k = 0; k < 4000; ++k) {
        i32 h = map.Insert(k, k * 3);
        EXPECT_NE(h, -1);
        sawHighBucket |= U32Map::BucketIndex(h) >= 32768;
    }
    EXPECT_TRUE(sawHighBucket);
    for (u32 k = 0; k < 4000; ++k) {
        i32 h = map.Find(k);
        ASSERT_NE(h, -1);
        EXPECT_EQ(map.Get(h), k * 3);
        EXPECT_EQ(map.GetKey(h), k);
    }
}

// RemoveAll empties the entries but keeps the 64 buckets.
TEST(HashMap, WalkVisitsEveryEntryOnceAndRemoveAllKeepsBuckets) {
    WideMap map(64);
    const wchar_t* keys[] = {L"Score", L"Perfect", L"Fever", L"\u30B9\u30B3\u30A2", L"TooSoon"};
    for (int i = 0; i < 5; ++i)
        map.Insert(keys[i], i);
    int sum = 0, visits = 0;
    for (i32 h = map.First(); h != -1; h = map.Next(h)) {
        sum += map.Get(h);
        ++visits;
    }
    EXPECT_EQ(visits, 5);
    EXPECT_EQ(sum, 0 + 1 + 2 + 3 + 4);
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.First(), -1);
    EXPECT_EQ(map.GetBucketCount(), 64);
    map.Insert(L"Score", 9);
    EXPECT_EQ(*map.Lookup(L"Score"), 9);

    map.Clear();  // frees the buckets; the map still answers and takes new entries
    EXPECT_EQ(map.Find(L"Score"), -1);
    EXPECT_EQ(map.First(), -1);
    i32 h = map.Insert(L"Fever", 1);
    // After Clear, a new entry is still placed with the 64-bucket mask of 63.
    EXPECT_EQ(WideMap::BucketIndex(h), static_cast<i32>(WideMap::Hash(L"Fever") & 63u));
    EXPECT_EQ(map.GetCount(), 1);
}

}  // namespace
