// Number reading for the model text formats: a from_chars fast path and the C library behind it.
#include "Tessam/Graphics/Models/ModelNumbers.h"

#include <charconv>
#include <cwchar>
#include <system_error>

namespace {

const i32 kShortToken = 64;

// A terminated wide copy of a token, for the C library.
struct WideToken {
    wchar_t* text;
    wchar_t local[kShortToken];
    wchar_t* heap = nullptr;

    WideToken(const wchar_t* begin, const wchar_t* end) {
        const size_t n = static_cast<size_t>(end - begin);
        text = n < kShortToken ? local : (heap = new wchar_t[n + 1]);
        std::wmemcpy(text, begin, n);
        text[n] = 0;
    }
    ~WideToken() { delete[] heap; }
    WideToken(const WideToken&) = delete;
    WideToken& operator=(const WideToken&) = delete;
};

// The token narrowed into out when it is short plain ASCII; its length, or -1.
i32 Narrow(const wchar_t* begin, const wchar_t* end, char* out) {
    const i32 n = static_cast<i32>(end - begin);
    if (n <= 0 || n >= kShortToken)
        return -1;
    for (i32 k = 0; k < n; ++k) {
        const wchar_t c = begin[k];
        if (c <= 0 || c >= 0x80)
            return -1;
        out[k] = static_cast<char>(c);
    }
    return n;
}

}  // namespace

bool ReadModelDouble(const wchar_t* begin, const wchar_t* end, double& out) {
    char narrow[kShortToken];
    const i32 n = Narrow(begin, end, narrow);
    if (n > 0) {
        const char* p = narrow;
        const char* last = narrow + n;
        // from_chars takes no '+'; a '+' before a '-' is no number for either reader.
        if (*p == '+' && p + 1 < last && p[1] != '-')
            ++p;
        double value = 0;
        const std::from_chars_result r = std::from_chars(p, last, value, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == last) {
            out = value;
            return true;
        }
    }
    const WideToken token(begin, end);
    wchar_t* stop = nullptr;
    out = std::wcstod(token.text, &stop);
    return stop != token.text;
}

bool ReadModelLong(const wchar_t* begin, const wchar_t* end, long& out) {
    char narrow[kShortToken];
    const i32 n = Narrow(begin, end, narrow);
    if (n > 0 && n <= 18) {
        const char* p = narrow;
        const char* last = narrow + n;
        if (*p == '+' && p + 1 < last && p[1] != '-')
            ++p;
        long value = 0;
        const std::from_chars_result r = std::from_chars(p, last, value, 10);
        if (r.ec == std::errc() && r.ptr == last) {
            out = value;
            return true;
        }
    }
    const WideToken token(begin, end);
    wchar_t* stop = nullptr;
    out = std::wcstol(token.text, &stop, 10);
    return stop != token.text;
}
