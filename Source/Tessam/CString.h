// CString<T>: the engine's string over char (paths, names, UTF-8 bytes) or wchar_t (32-bit
// code points: everything the player reads). Always terminated at GetLength(); a live string
// always owns a buffer (an empty one holds just the terminator).
//
// Also here: Tokenizer<T>, wide-to-narrow conversion, joining, bounded copies into fixed
// buffers and thin wrappers over the C library's comparisons and number parsers.
#pragma once

#include "Tessam/MemPool.h"

#include <cstdarg>
#include <cwchar>

template <typename T>
struct CharTraits;

template <>
struct CharTraits<char> {
    static i32 Length(const char* s) { return s ? static_cast<i32>(std::strlen(s)) : 0; }
};

template <>
struct CharTraits<wchar_t> {
    static i32 Length(const wchar_t* s) { return s ? static_cast<i32>(std::wcslen(s)) : 0; }
};

// Whitespace for the trims: code points 9-13, 32 and U+3000.
inline bool IsTrimSpace(wchar_t c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x3000;
}
inline bool IsTrimSpace(char c) {
    return (c >= 9 && c <= 13) || c == 32;
}

template <typename T>
class CString {
public:
    CString() : m_pool(0), m_length(0) { SetEmpty(); }

    // Buffer of length + 1 characters, terminator at length; the caller fills the content.
    CString(i32 length, i32 growSize) : m_pool(growSize), m_length(length < 0 ? 0 : length) {
        m_pool.Reserve(m_length + 1);
        std::memset(static_cast<void*>(m_pool.GetMemory()), 0, sizeof(T) * static_cast<size_t>(m_length + 1));
    }

    CString(const T* s) : m_pool(0), m_length(0) {  // NOLINT: implicit on purpose
        SetEmpty();
        *this = s;
    }

    CString(const T* s, i32 n) : m_pool(0), m_length(0) {
        SetEmpty();
        Assign(s, n);
    }

    CString(const CString& other) : m_pool(0), m_length(0) {
        m_pool.Reserve(other.m_length + 1);
        CopyIn(other.GetBuffer(), other.m_length);
    }

    CString(CString&& other) noexcept : m_pool(std::move(other.m_pool)), m_length(other.m_length) {
        other.m_length = 0;
        other.SetEmpty();
    }

    ~CString() = default;

    CString& operator=(const T* s) {
        i32 n = CharTraits<T>::Length(s);
        if (n > 0 && s >= m_pool.GetMemory() && s < m_pool.GetMemory() + m_pool.GetAllocations()) {
            CString copy(s, n);  // s points into our own buffer
            return *this = copy;
        }
        m_pool.Reserve(n + 1);
        CopyIn(s, n);
        return *this;
    }

    CString& operator=(const CString& other) {
        if (this == &other)
            return *this;
        m_pool.Reserve(other.m_length + 1);
        CopyIn(other.GetBuffer(), other.m_length);
        return *this;
    }

    CString& operator=(CString&& other) noexcept {
        if (this != &other) {
            m_pool = std::move(other.m_pool);
            m_length = other.m_length;
            other.m_length = 0;
            other.SetEmpty();
        }
        return *this;
    }

    // n >= 1: becomes the n characters at p. n < 1 leaves the string as it was.
    void Assign(const T* p, i32 n) {
        if (n < 1 || !p)
            return;
        if (p >= m_pool.GetMemory() && p < m_pool.GetMemory() + m_pool.GetAllocations()) {
            CString copy;
            copy.Assign(p, n);
            *this = copy;
            return;
        }
        m_pool.Reserve(n + 1);
        CopyIn(p, n);
    }

    void Append(const T* s) {
        if (!s)
            return;
        AppendN(s, CharTraits<T>::Length(s));
    }

    void Append(const CString& other) {
        if (other.m_length == 0)
            return;
        AppendN(other.GetBuffer(), other.m_length);
    }

    // Appends n characters of s (which need not be terminated).
    void AppendN(const T* s, i32 n) {
        if (!s || n <= 0)
            return;
        if (s >= m_pool.GetMemory() && s < m_pool.GetMemory() + m_pool.GetAllocations()) {
            CString copy(s, n);
            AppendN(copy.GetBuffer(), n);
            return;
        }
        m_pool.Reserve(m_length + n + 1);
        std::memcpy(static_cast<void*>(m_pool.GetMemory() + m_length), s, sizeof(T) * static_cast<size_t>(n));
        m_length += n;
        m_pool.GetMemory()[m_length] = 0;
    }

    void AppendChar(T c) {
        while (m_length + 1 >= m_pool.GetAllocations())
            m_pool.Grow();
        m_pool.GetMemory()[m_length++] = c;
        m_pool.GetMemory()[m_length] = 0;
    }

    // Inserts s at pos (clamped to the length).
    void Insert(i32 pos, const T* s) {
        i32 n = CharTraits<T>::Length(s);
        if (n == 0)
            return;
        if (s >= m_pool.GetMemory() && s < m_pool.GetMemory() + m_pool.GetAllocations()) {
            CString copy(s, n);
            Insert(pos, copy.GetBuffer());
            return;
        }
        if (pos < 0)
            pos = 0;
        if (pos > m_length)
            pos = m_length;
        m_pool.Reserve(m_length + n + 1);
        T* b = m_pool.GetMemory();
        std::memmove(static_cast<void*>(b + pos + n), b + pos,
                     sizeof(T) * static_cast<size_t>(m_length - pos));
        std::memcpy(static_cast<void*>(b + pos), s, sizeof(T) * static_cast<size_t>(n));
        m_length += n;
        b[m_length] = 0;
    }

    // Index of the first occurrence of s at or after start, or -1. Case-sensitive.
    i32 Find(i32 start, const T* s) const {
        i32 m = CharTraits<T>::Length(s);
        if (m_length == 0 || m == 0 || start >= m_length || m > m_length)
            return -1;
        if (start < 0)
            start = 0;
        const T* b = GetBuffer();
        for (i32 p = start; p + m <= m_length; ++p) {
            if (std::memcmp(b + p, s, sizeof(T) * static_cast<size_t>(m)) == 0)
                return p;
        }
        return -1;
    }

    // Cuts [start, start + count) out of source (clamped to its end) and returns it.
    static CString Extract(CString& source, i32 start, i32 count) {
        if (start < 0)
            start = 0;
        if (start > source.m_length)
            start = source.m_length;
        if (count < 0)
            count = 0;
        if (count > source.m_length - start)
            count = source.m_length - start;
        CString out(count, 0);
        T* b = source.m_pool.GetMemory();
        std::memcpy(static_cast<void*>(out.m_pool.GetMemory()), b + start,
                    sizeof(T) * static_cast<size_t>(count));
        std::memmove(static_cast<void*>(b + start), b + start + count,
                     sizeof(T) * static_cast<size_t>(source.m_length - start - count));
        source.m_length -= count;
        b[source.m_length] = 0;
        return out;
    }

    void TrimLeft() {
        T* b = m_pool.GetMemory();
        i32 skip = 0;
        while (skip < m_length && IsTrimSpace(b[skip]))
            ++skip;
        if (skip == 0)
            return;
        std::memmove(static_cast<void*>(b), b + skip, sizeof(T) * static_cast<size_t>(m_length - skip));
        m_length -= skip;
        b[m_length] = 0;
    }

    void TrimRight() {
        T* b = m_pool.GetMemory();
        while (m_length > 0 && IsTrimSpace(b[m_length - 1]))
            --m_length;
        b[m_length] = 0;
    }

    void ToLower();

    // printf-style formatting into the string; on failure the string is empty.
    void Format(const T* format, ...);
    void FormatV(const T* format, va_list args);

    // Sets the length after the caller wrote into the buffer (reserving when needed).
    void SetLength(i32 n) {
        if (n < 0)
            n = 0;
        m_pool.Reserve(n + 1);
        m_length = n;
        m_pool.GetMemory()[n] = 0;
    }

    void Reserve(i32 n) { m_pool.Reserve(n); }
    void Clear() {
        m_length = 0;
        m_pool.GetMemory()[0] = 0;
    }

    const T* GetBuffer() const { return m_pool.GetMemory(); }
    T* GetBuffer() { return m_pool.GetMemory(); }
    const T* c_str() const { return m_pool.GetMemory(); }
    i32 GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    i32 GetCapacity() const { return m_pool.GetAllocations(); }
    i32 GetGrowSize() const { return m_pool.GetGrowSize(); }

    T& operator[](i32 i) {
        TESSAM_ASSERT(i >= 0 && i <= m_length);
        return m_pool.GetMemory()[i];
    }
    T operator[](i32 i) const {
        TESSAM_ASSERT(i >= 0 && i <= m_length);
        return m_pool.GetMemory()[i];
    }

    bool operator==(const CString& o) const {
        return m_length == o.m_length &&
               std::memcmp(GetBuffer(), o.GetBuffer(), sizeof(T) * static_cast<size_t>(m_length)) == 0;
    }
    bool operator!=(const CString& o) const { return !(*this == o); }
    bool operator==(const T* s) const {
        i32 n = CharTraits<T>::Length(s);
        return n == m_length &&
               (n == 0 || std::memcmp(GetBuffer(), s, sizeof(T) * static_cast<size_t>(n)) == 0);
    }
    bool operator!=(const T* s) const { return !(*this == s); }

    CString& operator+=(const T* s) {
        Append(s);
        return *this;
    }
    CString& operator+=(const CString& s) {
        Append(s);
        return *this;
    }

private:
    void SetEmpty() {
        m_pool.Reserve(1);
        m_pool.GetMemory()[0] = 0;
        m_length = 0;
    }

    // Capacity must already hold n + 1.
    void CopyIn(const T* s, i32 n) {
        if (n > 0)
            std::memcpy(static_cast<void*>(m_pool.GetMemory()), s, sizeof(T) * static_cast<size_t>(n));
        m_length = n;
        m_pool.GetMemory()[n] = 0;
    }

    MemPodPool<T> m_pool;
    i32 m_length;
};

template <>
void CString<char>::ToLower();
template <>
void CString<wchar_t>::ToLower();
template <>
void CString<char>::FormatV(const char* format, va_list args);
template <>
void CString<wchar_t>::FormatV(const wchar_t* format, va_list args);

template <typename T>
void CString<T>::Format(const T* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

typedef CString<char> CStringA;
typedef CString<wchar_t> CStringW;

// Tokens of text separated by any run of the delimiter characters. The text is not copied.
template <typename T>
class Tokenizer {
public:
    Tokenizer() : text(nullptr), token(256, 0), current(nullptr), tokenStart(nullptr) { token.SetLength(0); }
    Tokenizer(const T* text_, const T* delimiters_)
        : text(text_), delimiters(delimiters_), token(256, 0), current(text_), tokenStart(text_) {
        token.SetLength(0);
    }

    // Skips delimiters; false at the end of the text. Otherwise the next token is ready.
    bool Next() {
        if (!current)
            return false;
        while (*current && IsDelimiter(*current))
            ++current;
        if (!*current)
            return false;
        tokenStart = current;
        while (*current && !IsDelimiter(*current))
            ++current;
        return true;
    }

    const CString<T>& GetToken() {
        if (tokenStart && current && current > tokenStart)
            token.Assign(tokenStart, static_cast<i32>(current - tokenStart));
        else
            token.Clear();
        return token;
    }

    // Rest of the text from the scan position (for callers that switch to their own parsing).
    const T* GetCurrent() const { return current; }
    const T* GetText() const { return text; }

private:
    bool IsDelimiter(T c) const {
        for (i32 i = 0; i < delimiters.GetLength(); ++i)
            if (delimiters[i] == c)
                return true;
        return false;
    }

    const T* text;
    CString<T> delimiters;
    CString<T> token;
    const T* current;
    const T* tokenStart;
};

// A new string from two (pointer, length) pieces; capacity exactly the joined length + 1.
CString<wchar_t> BuildConcatString(const wchar_t* a, i32 lengthA, const wchar_t* b, i32 lengthB);
CString<char> BuildConcatString(const char* a, i32 lengthA, const char* b, i32 lengthB);
void ConcatStrings(CString<char>& target, const char* a, i32 lengthA, const char* b, i32 lengthB);
void ConcatStrings(CString<char>& target, const CString<char>& a, const CString<char>& b);

// Wide to narrow, one byte per character: the narrow length is the wide length. A character
// the current locale cannot write as a single byte becomes '?'.
void ToNarrowString(const CString<wchar_t>& in, CString<char>& out);

// wcstombs into dst (dstSize bytes, always terminated when dstSize > 0). Characters that do not
// convert become '?'. The byte count written (without terminator) goes to *count when set.
i32 WideToMultiByte(i32* count, char* dst, u32 dstSize, const wchar_t* src);

// Copies at most n - 1 characters and always terminates (n > 0). Returns false when src did not
// fit whole (or n is 0); a null src gives an empty buffer.
bool CopyStringBounded(char* dst, u32 n, const char* src);

i32 CompareNoCase(const char* a, const char* b);
i32 CompareNoCaseWide(const wchar_t* a, const wchar_t* b);
i32 WideToInt(const wchar_t* s);
f64 WideToDouble(const wchar_t* s);
