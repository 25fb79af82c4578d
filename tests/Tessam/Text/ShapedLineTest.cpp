// Names laid out as their readers read them, checked against a shaper the game did not write:
// for each name, the glyphs the game draws and their order are those HarfBuzz's own hb-shape
// gives for the same face and text, run by run in the order FriBidi puts the runs in. And a name
// cut short keeps its logical start, "…" at its logical end.
#include "TextTestSupport.h"

#include "Platform/Text/GlyphRasterizer.h"
#include "Tessam/Graphics/Text/ShapedLine.h"

#include <fribidi.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Expected {
    u32 id;
    double x;  // the glyph's place from the line's start (pen and offset), pixels
    double y;  // its offset down from the baseline
};

constexpr int kEm = 30;

// hb-shape's glyphs for the text in the face, appended from the pen; returns the pen after them.
// Its positions are asked in 64ths of a pixel (a size of 64 x the em); what is not shown (a
// joiner, a direction mark) leaves no glyph.
double HbShape(const std::string& font, const std::u32string& text, bool rightToLeft, double pen,
               std::vector<Expected>* out) {
    std::string command = "hb-shape --no-glyph-names --no-clusters --remove-default-ignorables --font-size=" +
                          std::to_string(kEm * 64) + " --direction=" + (rightToLeft ? "rtl" : "ltr") +
                          " --font-file='" + font + "' --text='" + Utf8(text) + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe)
        return pen;
    std::string line;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe))
        line += buffer;
    EXPECT_EQ(pclose(pipe), 0) << command;
    // [id@dx,dy+advance|...] (the offsets only where they are not zero)
    size_t at = line.find('[');
    EXPECT_NE(at, std::string::npos) << line;
    while (at != std::string::npos && at + 1 < line.size() && line[at] != ']') {
        const char* p = line.c_str() + at + 1;
        char* end = nullptr;
        const u32 id = static_cast<u32>(std::strtoul(p, &end, 10));
        long dx = 0, dy = 0, advance = 0;
        if (*end == '@') {
            dx = std::strtol(end + 1, &end, 10);
            dy = std::strtol(end + 1, &end, 10);
        }
        if (*end == '+')
            advance = std::strtol(end + 1, &end, 10);
        out->push_back({id, pen + dx / 64.0, -dy / 64.0});
        pen += advance / 64.0;
        at = static_cast<size_t>(end - line.c_str());
    }
    return pen;
}

// The runs of one direction in drawing order, as FriBidi reorders the line.
struct BidiSpan {
    int start, count;
    bool rightToLeft;
};
std::vector<BidiSpan> FribidiRuns(const std::u32string& text) {
    const int n = static_cast<int>(text.size());
    std::vector<FriBidiChar> visual(static_cast<size_t>(n) + 1);
    std::vector<FriBidiStrIndex> toLogical(static_cast<size_t>(n));
    std::vector<FriBidiLevel> levels(static_cast<size_t>(n));
    FriBidiParType direction = FRIBIDI_PAR_ON;
    EXPECT_NE(fribidi_log2vis(reinterpret_cast<const FriBidiChar*>(text.data()), n, &direction, visual.data(),
                              nullptr, toLogical.data(), levels.data()),
              0);
    std::vector<BidiSpan> runs;
    for (int v = 0; v < n;) {
        const int first = toLogical[static_cast<size_t>(v)];
        const FriBidiLevel level = levels[static_cast<size_t>(first)];
        int w = v + 1;
        while (w < n && levels[static_cast<size_t>(toLogical[static_cast<size_t>(w)])] == level)
            ++w;
        int lo = n, hi = -1;
        for (int k = v; k < w; ++k) {
            lo = std::min(lo, static_cast<int>(toLogical[static_cast<size_t>(k)]));
            hi = std::max(hi, static_cast<int>(toLogical[static_cast<size_t>(k)]));
        }
        runs.push_back({lo, hi - lo + 1, (level & 1) != 0});
        v = w;
    }
    return runs;
}

// Pieces of one script: a character of no script of its own (a space, a digit, a mark) goes with
// the one before it, or at the start with the first after it that has one.
std::vector<std::pair<int, int>> ScriptPieces(const std::u32string& text, int start, int count) {
    std::vector<hb_script_t> scripts;
    for (int i = start; i < start + count; ++i)
        scripts.push_back(hb_unicode_script(hb_unicode_funcs_get_default(), text[static_cast<size_t>(i)]));
    auto ownScript = [](hb_script_t s) {
        return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
    };
    hb_script_t last = HB_SCRIPT_COMMON;
    for (hb_script_t s : scripts)
        if (ownScript(s)) {
            last = s;
            break;
        }
    for (hb_script_t& s : scripts)
        s = ownScript(s) ? s : last, last = s;
    std::vector<std::pair<int, int>> pieces;
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && scripts[static_cast<size_t>(j)] == scripts[static_cast<size_t>(i)])
            ++j;
        pieces.emplace_back(start + i, j - i);
        i = j;
    }
    return pieces;
}

class ShapedNames : public ::testing::Test {
protected:
    void SetUp() override {
        while (!plat::GlyphRasterizer_Ready())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        font = MakeTestFont(&texture, kOwn);
        font->EnableFallback(kEm, 2);
    }
    // The names' font holds Latin letters, digits and the hyphen of its own (a name mixing them
    // with Arabic or Hebrew draws them so); everything else is drawn from the installed faces.
    const std::u32string kOwn = U"Ali0123456789-";
    FakeTexture texture{"t", 256, 256};
    std::unique_ptr<BitMapFont> font;
};

const std::string kFonts = "/usr/share/fonts/";
const std::string kDejaVu = kFonts + "truetype/dejavu/DejaVuSans-Bold.ttf";

TEST_F(ShapedNames, GlyphsAndTheirOrderAreHarfBuzzsAfterFriBidisReordering) {
    const struct {
        const char* what;
        std::u32string name;
        std::string face;
        std::u32string drawnAs;  // a text that draws the same glyphs (empty: none asked)
    } names[] = {
        {"Hebrew", U"דוד לוי", kDejaVu, U""},
        {"Hebrew with a hyphen of the font's own", U"אברהם בן-דוד", kDejaVu, U""},
        {"Arabic, joined", U"محمد علي", kDejaVu, U""},
        {"Persian (keheh, farsi yeh, a non-joiner)", U"مهسا رضایی‌نژاد", kDejaVu, U""},
        {"Arabic with Latin and digits", U"محمد Ali 2024", kDejaVu, U""},
        {"Devanagari, conjuncts", U"क्षितिज शर्मा", kFonts + "truetype/lohit-devanagari/Lohit-Devanagari.ttf",
         U""},
        {"Thai, marks", U"สมศักดิ์ ใจดี", kFonts + "truetype/tlwg/Garuda-Bold.ttf", U""},
        {"Japanese, decomposed", U"やまか\u3099た はなこ", kFonts + "opentype/ipafont-gothic/ipagp.ttf",
         U"やまがた はなこ"},
        // One face holds both scripts: each word is shaped as its own script, the Arabic joined.
        {"Hebrew then Arabic", U"דוד محمد", kDejaVu, U""},
        {"Arabic then Hebrew", U"محمد דוד", kDejaVu, U""},
        {"Greek, Cyrillic and Arabic", U"Νίκος Иван محمد", kDejaVu, U""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        ShapedLayout layout;
        ShapeLine(font.get(), 0.0f, reinterpret_cast<const wchar_t*>(n.name.data()),
                  static_cast<i32>(n.name.size()), &layout);
        ASSERT_FALSE(layout.pending);

        // The expected line: FriBidi's runs in its order; in each, the font's own characters
        // as they are, the rest shaped by hb-shape in the face a script at a time, the outline's
        // room after each shaped piece.
        std::vector<Expected> expected;
        double pen = 0;
        for (const BidiSpan& run : FribidiRuns(n.name)) {
            std::vector<std::pair<int, int>> pieces;
            for (int i = run.start; i < run.start + run.count;) {
                const bool own = kOwn.find(n.name[static_cast<size_t>(i)]) != std::u32string::npos;
                int j = i + 1;
                while (j < run.start + run.count &&
                       (kOwn.find(n.name[static_cast<size_t>(j)]) != std::u32string::npos) == own)
                    ++j;
                pieces.emplace_back(i, own ? -(j - i) : j - i);
                i = j;
            }
            if (run.rightToLeft)
                std::reverse(pieces.begin(), pieces.end());
            for (const auto& [start, count] : pieces) {
                if (count < 0) {
                    for (int k = 0; k < -count; ++k) {
                        expected.push_back(
                            {static_cast<u32>(n.name[static_cast<size_t>(start + k)]), pen, 0});
                        pen += 10;  // the test font's advance
                    }
                    continue;
                }
                std::vector<std::pair<int, int>> scripts = ScriptPieces(n.name, start, count);
                if (run.rightToLeft)
                    std::reverse(scripts.begin(), scripts.end());
                for (const auto& [from, length] : scripts)
                    pen =
                        HbShape(n.face, n.name.substr(static_cast<size_t>(from), static_cast<size_t>(length)),
                                run.rightToLeft, pen, &expected);
                pen += 2;
            }
        }

        std::string drawn, shaper;
        for (const PlacedGlyph& g : layout.glyphs)
            drawn += (drawn.empty() ? "" : " ") + std::to_string(g.id);
        for (const Expected& e : expected)
            shaper += (shaper.empty() ? "" : " ") + std::to_string(e.id);
        printf("%s | %s | drawn: %s | hb-shape: %s\n", n.what, Utf8(n.name).c_str(), drawn.c_str(),
               shaper.c_str());
        ASSERT_EQ(layout.glyphs.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("glyph " + std::to_string(i));
            const PlacedGlyph& g = layout.glyphs[i];
            EXPECT_EQ(g.id, expected[i].id);
            if (g.face >= 0) {
                plat::FaceInfo info;
                ASSERT_TRUE(plat::GlyphRasterizer_FaceInfo(g.face, &info));
                EXPECT_EQ(info.file, n.face);
            }
            EXPECT_NEAR(g.x, expected[i].x, 0.02) << "the glyph is not where HarfBuzz places it";
            EXPECT_NEAR(g.y, expected[i].y, 0.02);
        }
        if (!n.drawnAs.empty()) {
            std::vector<Expected> composed;
            HbShape(n.face, n.drawnAs, false, 0, &composed);
            ASSERT_EQ(composed.size(), layout.glyphs.size()) << "not drawn as its composed form";
            for (size_t i = 0; i < composed.size(); ++i)
                EXPECT_EQ(layout.glyphs[i].id, composed[i].id);
        }
    }
}

// The bidirectional controls, the direction marks and the other invisible format characters
// take no glyph and no room: a name with them is drawn as the same name without them, whether
// they stand among the font's own letters or among shaped ones.
TEST_F(ShapedNames, FormatCharactersTakeNoGlyphAndNoRoom) {
    const struct {
        const char* what;
        std::u32string name, without;
    } names[] = {
        {"isolates in Latin", U"Al\u2066ic\u2069e", U"Alice"},
        {"an embedding and its end", U"A\u202Alice\u202C", U"Alice"},
        {"an override and its end", U"A\u202Dli\u202C", U"Ali"},
        {"right-to-left marks in Hebrew", U"\u200Fדוד\u200F לוי", U"דוד לוי"},
        {"an Arabic letter mark", U"محمد\u061C علي", U"محمد علي"},
        {"a left-to-right mark in Latin", U"Ali\u200E2024", U"Ali2024"},
        {"a soft hyphen", U"Ali\u00ADce", U"Alice"},
        {"a zero-width space and a word joiner in Greek", U"Νί\u200Bκο\u2060ς", U"Νίκος"},
        {"a byte order mark", U"\uFEFFAli", U"Ali"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        ShapedLayout with, without;
        ShapeLine(font.get(), 0.0f, reinterpret_cast<const wchar_t*>(n.name.data()),
                  static_cast<i32>(n.name.size()), &with);
        ShapeLine(font.get(), 0.0f, reinterpret_cast<const wchar_t*>(n.without.data()),
                  static_cast<i32>(n.without.size()), &without);
        ASSERT_FALSE(with.pending);
        std::string drawn, plain;
        for (const PlacedGlyph& g : with.glyphs)
            drawn += (drawn.empty() ? "" : " ") + std::to_string(g.id);
        for (const PlacedGlyph& g : without.glyphs)
            plain += (plain.empty() ? "" : " ") + std::to_string(g.id);
        printf("%s | with: %s (%.1f px) | without: %s (%.1f px)\n", n.what, drawn.c_str(), with.width,
               plain.c_str(), without.width);
        EXPECT_EQ(drawn, plain);
        EXPECT_FLOAT_EQ(with.width, without.width);
        for (size_t i = 0; i < std::min(with.glyphs.size(), without.glyphs.size()); ++i)
            EXPECT_NEAR(with.glyphs[i].x, without.glyphs[i].x, 0.02) << "glyph " << i;
    }
}

// A name too long for its room keeps its logical start; "…" stands at its logical end: the
// right of a left-to-right name, the left of a right-to-left one.
TEST_F(ShapedNames, ANameCutShortEndsWithAnEllipsisWhereItsReaderLooks) {
    const struct {
        const char* what;
        std::u32string name;
        bool rightToLeft;
    } names[] = {
        {"Arabic", U"عبد الرحمن بن عبد العزيز آل سعود", true},
        {"Hebrew", U"אברהם בן דוד הלוי מירושלים", true},
        {"Greek", U"Αλεξάνδρα Παπαδοπούλου-Κωνσταντίνου", false},
        {"Devanagari", U"क्षितिज शर्मा वर्मा चतुर्वेदी", false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        const wchar_t* text = reinterpret_cast<const wchar_t*>(n.name.data());
        const i32 count = static_cast<i32>(n.name.size());
        ShapedLayout whole, cut;
        ShapeLine(font.get(), 0.0f, text, count, &whole);
        ShapeLineToFit(font.get(), 0.0f, text, count, whole.width, &cut);
        EXPECT_EQ(cut.glyphs.size(), whole.glyphs.size()) << "a name that fits is cut";
        const f32 room = whole.width / 2;
        ShapeLineToFit(font.get(), 0.0f, text, count, room, &cut);
        ASSERT_GE(cut.glyphs.size(), 3u);
        EXPECT_LE(cut.width, room);
        EXPECT_GT(cut.width, room / 2) << "more was cut than the room asks";
        // The ellipsis is the last character of the cut text, drawn at the end its reader looks
        // at last.
        i32 last = 0;
        for (const PlacedGlyph& g : cut.glyphs)
            last = std::max(last, g.index);
        const PlacedGlyph& ellipsis = n.rightToLeft ? cut.glyphs.front() : cut.glyphs.back();
        EXPECT_EQ(ellipsis.index, last) << "the ellipsis is not at the name's logical end";
        // What is kept is the name's start: the first character's glyph is there.
        bool start = false;
        for (const PlacedGlyph& g : cut.glyphs)
            start = start || g.index == 0;
        EXPECT_TRUE(start) << "the name's start was cut";
    }
}

}  // namespace
