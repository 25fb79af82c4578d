// The line-breaking rules: the no-start and no-end sets and the break test.
#include "Tessam/Graphics/Text/TextFormat.h"

namespace {

// Sorted, for a binary search.
constexpr u16 kNoStart[] = {
    0x0021, 0x0022, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00B0,
    0x00B7, 0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2026, 0x2027, 0x2032, 0x2033, 0x2103, 0x3001,
    0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x3041, 0x3043, 0x3045, 0x3047,
    0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
    0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FC, 0xFE30, 0xFE50, 0xFE51, 0xFE52, 0xFE54, 0xFE55, 0xFE56,
    0xFE57, 0xFE5A, 0xFE5C, 0xFE5E, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F,
    0xFF3D, 0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0,
};

// Characters after which a line may not break; like the set above, it must stay in ascending order
// for InSet.
constexpr u16 kNoEnd[] = {
    0x0022, 0x0024, 0x0028, 0x005B, 0x005C, 0x007B, 0x2018, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C, 0x300E,
    0x3010, 0x3014, 0x301D, 0xFE59, 0xFE5B, 0xFE5D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};

// True when each entry is strictly greater than the one before, which also rules out duplicates.
template <size_t N>
constexpr bool Ascending(const u16 (&set)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (set[i - 1] >= set[i])
            return false;
    return true;
}

// These counts fix the table sizes, so adding or removing an entry means changing the asserts as
// well.
static_assert(sizeof(kNoStart) / sizeof(kNoStart[0]) == 80, "no-start set");
static_assert(sizeof(kNoEnd) / sizeof(kNoEnd[0]) == 26, "no-end set");
static_assert(Ascending(kNoStart) && Ascending(kNoEnd), "the binary search needs ascending sets");

// Binary search over an ascending set. Code points above 0xFFFF cannot match a u16 entry and
// return false at once.
template <size_t N>
bool InSet(const u16 (&set)[N], u32 c) {
    if (c > 0xFFFF)
        return false;
    i32 lo = 0, hi = static_cast<i32>(N) - 1;
    while (lo <= hi) {
        i32 mid = (lo + hi) / 2;
        if (set[mid] == c)
            return true;
        if (set[mid] < c)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

// IsHangul's first and third ranges lie inside IsWide's first range, so the break rules below take
// those characters out of the wide case.
bool IsWide(u32 c) {
    return (c >= 0x3000 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFDC);
}

bool IsHangul(u32 c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

}  // namespace

// Tab through carriage return (9 to 13), space and 0x3000.
bool IsTextWhitespace(u32 c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x3000;
}

bool IsNoStartChar(u32 c) {
    return InSet(kNoStart, c);
}

bool IsNoEndChar(u32 c) {
    return InSet(kNoEnd, c);
}

// Checks whether a line may break between b and c. The no-start and no-end sets veto first. After
// that, a break is allowed before whitespace, before a wide character that is not Hangul, and
// after such a character or after '-'. Two Latin letters give false, so words stay whole.
bool IsLineBreakAllowed(u32 b, u32 c) {
    if (IsNoStartChar(c) || IsNoEndChar(b))
        return false;
    if (IsTextWhitespace(c))
        return true;
    if (IsWide(c) && !IsHangul(c))
        return true;
    return (IsWide(b) && !IsHangul(b)) || b == '-';
}
