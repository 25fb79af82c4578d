// The line-breaking rules: the no-start and no-end sets, the break test and the widths.
#include "Tessam/LineBreak.h"

#include <algorithm>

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

constexpr u16 kNoEnd[] = {
    0x0022, 0x0024, 0x0028, 0x005B, 0x005C, 0x007B, 0x2018, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C, 0x300E,
    0x3010, 0x3014, 0x301D, 0xFE59, 0xFE5B, 0xFE5D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};

// True when every entry is larger than the one before. It is checked at compile time, so an edit
// that breaks the order fails the build instead of making std::binary_search miss entries.
template <size_t N>
constexpr bool Ascending(const u16 (&set)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (set[i - 1] >= set[i])
            return false;
    return true;
}

// The counts catch an entry added or lost by an edit to either set.
static_assert(sizeof(kNoStart) / sizeof(kNoStart[0]) == 80, "no-start set");
static_assert(sizeof(kNoEnd) / sizeof(kNoEnd[0]) == 26, "no-end set");
static_assert(Ascending(kNoStart) && Ascending(kNoEnd), "the binary search needs ascending sets");

template <size_t N>
bool InSet(const u16 (&set)[N], u32 c) {
    // Code points above 0xFFFF are rejected before the cast to u16; otherwise 0x10021 would
    // truncate to 0x0021 and match the first no-start entry.
    return c <= 0xFFFF && std::binary_search(set, set + N, static_cast<u16>(c));
}

// Syllables, the jamo (with Extended-A) and the compatibility and halfwidth jamo.
bool IsHangul(u32 c) {
    // These syllables also lie in kWide, so they take two columns, but IsIdeographic excludes them
    // through this test so they break only where Latin text would.
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xFFA0 && c <= 0xFFDC);
}

// Both tables: ascending, inclusive ranges.
constexpr u32 kWide[][2] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F265},
    {0x1F300, 0x1F3FA}, {0x1F400, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7F0}, {0x1F90C, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The skin-tone modifiers (U+1F3FB..U+1F3FF) colour the emoji before them: one picture.
constexpr u32 kCombining[][2] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},   {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1160, 0x11FF}, {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200C, 0x200F}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302F},   {0x3099, 0x309A},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0x1F3FB, 0x1F3FF}, {0xE0100, 0xE01EF},
};

// Each range needs start <= end and must begin after the previous one ends, so ranges are
// ascending and never overlap.
template <size_t N>
constexpr bool AscendingRanges(const u32 (&ranges)[N][2]) {
    for (size_t i = 0; i < N; ++i)
        if (ranges[i][0] > ranges[i][1] || (i > 0 && ranges[i - 1][1] >= ranges[i][0]))
            return false;
    return true;
}

static_assert(AscendingRanges(kWide) && AscendingRanges(kCombining),
              "the binary search needs ascending ranges");

template <size_t N>
bool InRanges(const u32 (&ranges)[N][2], u32 c) {
    // Go left when c is below a range's start and right when it is above its end; otherwise c lies
    // inside that range.
    i32 lo = 0, hi = static_cast<i32>(N) - 1;
    while (lo <= hi) {
        i32 mid = (lo + hi) / 2;
        if (c < ranges[mid][0])
            hi = mid - 1;
        else if (c > ranges[mid][1])
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

// Characters a line may break before and after: the wide ones but hangul, and the halfwidth
// katakana.
bool IsIdeographic(u32 c) {
    return (IsWideChar(c) && !IsHangul(c)) || (c >= 0xFF61 && c <= 0xFF9F);
}

}  // namespace

bool IsTextWhitespace(u32 c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x3000;
}

bool IsNoStartChar(u32 c) {
    return InSet(kNoStart, c);
}

bool IsNoEndChar(u32 c) {
    return InSet(kNoEnd, c);
}

bool IsWideChar(u32 c) {
    return InRanges(kWide, c);
}

bool IsCombiningChar(u32 c) {
    return InRanges(kCombining, c);
}

i32 CharColumns(u32 c) {
    // The zero-column cases are tested before the width table: a control character, anything in
    // 0x7F..0x9F, a mark or the zero-width space gives 0. 0x4E00 gives 2 from kWide, and 'A' gives
    // 1.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || IsCombiningChar(c) || c == kZeroWidthSpace)
        return 0;
    return IsWideChar(c) ? 2 : 1;
}

// The order of the tests is their priority: the no-break cases for c come first, so even after a
// zero-width space a no-start character or a mark is not moved to a new line.
bool IsLineBreakAllowed(u32 b, u32 c) {
    // The zero-width space is where a line may break: after it, not before.
    if (c == kZeroWidthSpace)
        return false;
    // What may not start a line does not start one after a zero-width space either; a mark
    // stays with its character.
    if (IsNoStartChar(c) || IsCombiningChar(c))
        return false;
    if (b == kZeroWidthSpace)
        return true;
    // The joiner holds the two around it together.
    if (IsNoEndChar(b) || b == 0x200D)
        return false;
    // Breaks fall before whitespace, not after it: b = ' ' with c = 'a' passes every test down to
    // the last line and returns false.
    if (IsTextWhitespace(c))
        return true;
    // Any ideographic c may start a new line, which lets CJK text break between every pair of
    // characters.
    if (IsIdeographic(c))
        return true;
    // Trace b = '-', c = 'a': no earlier test matches, c is neither whitespace nor ideographic,
    // and the hyphen allows the break. Two hangul syllables reach this line too and get no break.
    return IsIdeographic(b) || b == '-';
}
