// Tests of the model readers' number parsing: every token reads exactly as the C library's
// wcstod and wcstol read it, on the fast path and off it.
#include "Tessam/Graphics/Models/ModelNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>

namespace {

// Checks that the reader succeeds exactly when wcstod or wcstol consumes at least one character,
// and that it gives the same value.
void ExpectLikeTheCLibrary(const std::wstring& token) {
    const wchar_t* b = token.c_str();
    const wchar_t* e = b + token.size();
    wchar_t* stop = nullptr;
    const double expected = std::wcstod(b, &stop);
    // Starting from -12345 means that when wcstod reads nothing and returns 0, the reader must
    // also leave 0.
    double got = -12345;
    EXPECT_EQ(ReadModelDouble(b, e, got), stop != b) << std::string(token.begin(), token.end());
    // NaN never equals itself, so NaN results are only checked for being NaN.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got));
    } else {
        // Bit for bit: -0 and +0 differ, and so would a value rounded the other way.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << std::string(token.begin(), token.end()) << " " << got << " " << expected;
    }
    // Base 10, so "0x10" reads as 0. Out-of-range values take wcstol's LONG_MAX or LONG_MIN.
    const long expectedLong = std::wcstol(b, &stop, 10);
    long gotLong = -12345;
    EXPECT_EQ(ReadModelLong(b, e, gotLong), stop != b) << std::string(token.begin(), token.end());
    EXPECT_EQ(gotLong, expectedLong) << std::string(token.begin(), token.end());
}

TEST(ModelNumbers, TokensReadAsTheCLibraryReadsThem) {
    // Covers signs, exponents, overflow to infinity, subnormals, infinity and NaN spellings, hex
    // forms, partial tokens, long overflow, non-ASCII characters and leading whitespace.
    const wchar_t* tokens[] = {
        L"0",
        L"-0",
        L"+0",
        L"1",
        L"-1",
        L"+7",
        L"42",
        L"0.5",
        L"-0.25",
        L".5",
        L"5.",
        L"1e3",
        L"1E-3",
        L"-1.5e+10",
        L"3.14159265358979323846",
        L"0.1",
        L"0.30000000000000004",
        L"1e308",
        L"1e309",
        L"-1e309",
        L"1e-320",
        L"4.9e-324",
        L"1e-400",
        L"inf",
        L"-INF",
        L"infinity",
        L"nan",
        L"NaN",
        L"0x1p3",
        L"0x10",
        L"+-1",
        L"-+1",
        L"++1",
        L"+",
        L"-",
        L".",
        L"e5",
        L"1e",
        L"1e+",
        L"1.5abc",
        L"12abc",
        L"abc",
        L"2147483647",
        L"2147483648",
        L"-2147483649",
        L"9223372036854775807",
        L"9223372036854775808",
        L"-9223372036854775809",
        L"123456789012345678901234567890",
        L"0000000000000000000000000000000000000000000000000000000000000000000000001.5",
        L"1\u00e9",
        L"\u0661",
        L"\v1.5",
        L"\f-2",
        L"007",
        L"-007.50",
    };
    for (const wchar_t* token : tokens)
        ExpectLikeTheCLibrary(token);

    // Random decimal tokens of the shapes model files hold.
    std::mt19937 rng(99);
    for (int i = 0; i < 3000; ++i) {
        wchar_t buffer[64];
        // rng() minus 2^31 spans -2^31..2^31-1, scaled by 2^k with k in -60..19.
        const double value =
            std::ldexp(static_cast<double>(rng()) - 2147483648.0, static_cast<int>(rng() % 80) - 60);
        // Rotates through three formats by i % 3.
        std::swprintf(buffer, 64, i % 3 == 0 ? L"%.9g" : i % 3 == 1 ? L"%.6f" : L"%.17e", value);
        ExpectLikeTheCLibrary(buffer);
        // Integer tokens stay within the 32-bit range.
        std::swprintf(buffer, 64, L"%ld", static_cast<long>(rng()) - 2147483648L);
        ExpectLikeTheCLibrary(buffer);
    }
}

TEST(ModelNumbers, OnlyTheGivenCharactersAreRead) {
    const wchar_t text[] = L"12.5e3 99";
    double d = 0;
    // The end pointer stops reading before "e3", so the result is 12.5, not 12500.
    ASSERT_TRUE(ReadModelDouble(text, text + 4, d));  // "12.5"
    EXPECT_EQ(d, 12.5);
    long l = 0;
    // text + 7 to text + 8 is the first '9' of "99" alone.
    ASSERT_TRUE(ReadModelLong(text + 7, text + 8, l));  // "9"
    EXPECT_EQ(l, 9);
    // An empty range fails, and d is 0 afterwards.
    EXPECT_FALSE(ReadModelDouble(text, text, d));
    EXPECT_EQ(d, 0.0);
}

}  // namespace
