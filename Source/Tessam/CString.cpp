// Non-template parts of the engine strings: formatting, case, conversions, bounded copies.
#include "Tessam/CString.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <strings.h>

template <>
void CString<char>::ToLower() {
    char* b = m_pool.GetMemory();
    // Bytes from 0x80 are negative as char and stay as they are, like tolower in the C locale.
    for (i32 i = 0; i < m_length; ++i)
        if (b[i] >= 0)
            b[i] = static_cast<char>(std::tolower(b[i]));
}

template <>
void CString<wchar_t>::ToLower() {
    wchar_t* b = m_pool.GetMemory();
    // Only values from 0 to 0xFF reach tolower, which takes an unsigned char value; wider
    // characters stay as they are.
    for (i32 i = 0; i < m_length; ++i)
        if (b[i] >= 0 && b[i] <= 0xFF)
            b[i] = static_cast<wchar_t>(std::tolower(static_cast<int>(b[i])));
}

static int PrintInto(char* buffer, size_t n, const char* format, va_list args) {
    return std::vsnprintf(buffer, n, format, args);
}

static int PrintInto(wchar_t* buffer, size_t n, const wchar_t* format, va_list args) {
    return std::vswprintf(buffer, n, format, args);
}

// The first attempt gets twice the format's length. vsnprintf tells us the exact size a
// cut-off result needs; vswprintf only says -1, so the buffer doubles up to a bound.
// Returns the length, 0 when formatting failed.
template <typename T>
static i32 FormatInto(MemPodPool<T>& pool, const T* format, va_list args) {
    // For "%d-%d", length 5, the first buffer holds 10 characters plus the terminator.
    const i32 n = 2 * CharTraits<T>::Length(format);
    if (n == 0) {
        pool.GetMemory()[0] = 0;
        return 0;
    }
    pool.Reserve(n + 1);
    int r;
    for (;;) {
        va_list copy;
        // Each attempt formats from a fresh copy, since a va_list used once cannot be read again.
        va_copy(copy, args);
        r = PrintInto(pool.GetMemory(), static_cast<size_t>(pool.GetAllocations()), format, copy);
        va_end(copy);
        if (r < 0) {
            // A negative result gives no size, so the buffer grows until its capacity passes 4096;
            // then the result is empty.
            if (pool.GetAllocations() > 4096)
                break;
            pool.Grow();
        } else if (r >= pool.GetAllocations()) {
            // r + 1 would overflow, so this counts as a failure.
            if (r == INT_MAX) {
                r = -1;
                break;
            }
            // The exact need: a result of 25 characters in 11 slots reserves 26, and the next
            // attempt fits.
            pool.Reserve(r + 1);
        } else {
            break;
        }
    }
    // A failed format leaves an empty string, not a partial one.
    const i32 length = r < 0 ? 0 : r;
    pool.GetMemory()[length] = 0;
    return length;
}

template <>
void CString<char>::FormatV(const char* format, va_list args) {
    m_length = FormatInto(m_pool, format, args);
}

template <>
void CString<wchar_t>::FormatV(const wchar_t* format, va_list args) {
    m_length = FormatInto(m_pool, format, args);
}

template <typename T>
static CString<T> Concat(const T* a, i32 lengthA, const T* b, i32 lengthB) {
    // A null pointer or negative length counts as an empty part.
    if (!a || lengthA < 0)
        lengthA = 0;
    if (!b || lengthB < 0)
        lengthB = 0;
    CString<T> out(lengthA + lengthB, 0);
    T* p = out.GetBuffer();
    if (lengthA)
        std::memcpy(p, a, sizeof(T) * static_cast<size_t>(lengthA));
    if (lengthB)
        std::memcpy(p + lengthA, b, sizeof(T) * static_cast<size_t>(lengthB));
    p[lengthA + lengthB] = 0;
    return out;
}

CString<wchar_t> BuildConcatString(const wchar_t* a, i32 lengthA, const wchar_t* b, i32 lengthB) {
    return Concat(a, lengthA, b, lengthB);
}

CString<char> BuildConcatString(const char* a, i32 lengthA, const char* b, i32 lengthB) {
    return Concat(a, lengthA, b, lengthB);
}

void ConcatStrings(CString<char>& target, const char* a, i32 lengthA, const char* b, i32 lengthB) {
    target = BuildConcatString(a, lengthA, b, lengthB);
}

void ConcatStrings(CString<char>& target, const CString<char>& a, const CString<char>& b) {
    target = BuildConcatString(a.GetBuffer(), a.GetLength(), b.GetBuffer(), b.GetLength());
}

static char NarrowChar(wchar_t c) {
    // A wide NUL becomes '?' so the narrow string keeps its full length.
    if (c == 0)
        return '?';
    // wctob gives EOF for characters that have no single-byte form in the current locale.
    int b = std::wctob(static_cast<wint_t>(c));
    return (b == EOF || b == 0) ? '?' : static_cast<char>(b);
}

void ToNarrowString(const CString<wchar_t>& in, CString<char>& out) {
    i32 n = in.GetLength();
    // One byte per wide character, so both strings have the same length.
    out.SetLength(n);
    char* dst = out.GetBuffer();
    const wchar_t* src = in.GetBuffer();
    for (i32 i = 0; i < n; ++i)
        dst[i] = NarrowChar(src[i]);
    dst[n] = 0;
}

i32 WideToMultiByte(i32* count, char* dst, u32 dstSize, const wchar_t* src) {
    i32 written = 0;
    if (dst && dstSize > 0) {
        if (src) {
            std::mbstate_t state{};
            char buf[MB_LEN_MAX];
            for (const wchar_t* p = src; *p; ++p) {
                size_t len = std::wcrtomb(buf, *p, &state);
                // An unencodable character is written as '?', and the conversion state is reset
                // before the next one.
                if (len == static_cast<size_t>(-1)) {
                    buf[0] = '?';
                    len = 1;
                    state = std::mbstate_t{};
                }
                // Leaves room for the terminator and drops a character that does not fit whole,
                // with all after it: with dstSize 4, written 2 and len 2 it stops at two bytes.
                if (static_cast<u32>(written) + len >= dstSize)
                    break;
                std::memcpy(dst + written, buf, len);
                written += static_cast<i32>(len);
            }
        }
        dst[written] = 0;
    }
    // count and the return are bytes written, terminator excluded; 0 when dst is null or dstSize
    // is 0.
    if (count)
        *count = written;
    return written;
}

bool CopyStringBounded(char* dst, u32 n, const char* src) {
    if (!dst || n == 0)
        return false;
    if (!src) {
        dst[0] = 0;
        return true;
    }
    u32 i = 0;
    for (; i + 1 < n && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    // True when all of src fit: with n 4, "abc" is copied whole and returns true, while "abcd" is
    // cut to "abc" and returns false.
    return src[i] == 0;
}

i32 CompareNoCase(const char* a, const char* b) {
    // A null argument compares as an empty string.
    return strcasecmp(a ? a : "", b ? b : "");
}

i32 CompareNoCaseWide(const wchar_t* a, const wchar_t* b) {
    return wcscasecmp(a ? a : L"", b ? b : L"");
}

i32 WideToInt(const wchar_t* s) {
    // Reads a leading decimal number and ignores what follows; no digits or null give 0.
    return s ? static_cast<i32>(std::wcstol(s, nullptr, 10)) : 0;
}

f64 WideToDouble(const wchar_t* s) {
    return s ? std::wcstod(s, nullptr) : 0.0;
}
