// Names an outside account can hand the friends page, each built to cost or to spill: marks
// stacked on one letter, very long names, a 128 KB name, unclosed isolates, right-to-left
// overrides and line ends. Shared by the text box's tests (what each draws) and the names
// bench (what each costs).
#pragma once

#include <string>
#include <vector>

struct HostileName {
    const char* what;
    std::wstring text;
};

inline std::wstring Repeat(const std::wstring& part, int times) {
    std::wstring s;
    s.reserve(part.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

inline std::vector<HostileName> HostileNames() {
    return {
        {"a short name", L"Ana Lund"},
        {"Z and 200 stacked acute accents", L"Z" + Repeat(L"\u0301", 200)},
        {"e and 16,000 acute accents", L"e" + Repeat(L"\u0301", 16000)},
        {"e and 64,000 acute accents (128 KB)", L"e" + Repeat(L"\u0301", 64000)},
        {"30 letters with 40 marks each", Repeat(L"a" + Repeat(L"\u0301\u0300\u0308\u030A", 10), 30)},
        {"1,500 times a", Repeat(L"a", 1500)},
        {"10,000 kanji", Repeat(L"\u5C71\u7530\u82B1\u5B50", 2500)},
        {"5,000 unclosed isolates, then a name", Repeat(L"\u2067", 5000) + L"Bo Berg"},
        {"isolated Hebrew, 2,000 times", Repeat(L"\u2067\u05D3\u05D5\u05D3\u2069 ", 2000)},
        {"right-to-left overrides around a long name", Repeat(L"\u202E"
                                                              L"Bo Berg",
                                                              3000)},
        {"20,000 zero-width spaces, then a name", Repeat(L"\u200B", 20000) + L"Cleo Dahl"},
        {"5,000 line ends", Repeat(L"a\n", 5000)},
    };
}
