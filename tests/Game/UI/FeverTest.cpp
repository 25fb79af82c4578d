// The fever title on the real pack: one glyph a letter of the word, letters popping in one after
// another and breathing, and the word drawn where it was started.
#include "PackWorld.h"

#include "Game/Effects/Fever.h"
#include "Game/Effects/GameFont.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Tessam/Graphics/Text/Font.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace packworld;

namespace {

constexpr f32 kStep = 0.0125f;

class FeverTest : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        fever.Init(Buffer());
    }
    void Run(f32 seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i)
            fever.Update(kStep);
    }
    Fever fever;
};

TEST_F(FeverTest, OneGlyphForEachLetterOfTheWord) {
    const CString<wchar_t>& word = GameStrings::Instance()->Get(L"Fever");
    ASSERT_GT(word.GetLength(), 0);
    EXPECT_EQ(fever.GetGlyphCount(), word.GetLength());
    EXPECT_FALSE(fever.IsActive());
    for (i32 i = 0; i < fever.GetGlyphCount(); ++i) {
        EXPECT_GT(fever.GetGlyph(i).sprite.GetSize()[0], 0.0f) << i;
        EXPECT_FLOAT_EQ(fever.GetGlyph(i).phase, i * 2.6666667f / 3.0f);
        if (i > 0) {
            EXPECT_GT(fever.GetGlyph(i).offset.x, fever.GetGlyph(i - 1).offset.x)
                << "letters run left to right";
        }
    }
}

// A letter the title font has no glyph for shows nothing and takes no place: every other letter
// keeps its own picture at its own place, left to right, and the last one stays last. (A letter
// of another script is drawn from the installed faces; a lone surrogate, what a broken text
// decodes to, is drawn by none.)
TEST_F(FeverTest, ALetterWithoutAGlyphLeavesTheOthersInTheirPlaces) {
    Font* font = FindGameFont("white_text_74");
    ASSERT_NE(font, nullptr);
    const u32 kMissing = 0xD800;
    ASSERT_TRUE(IsMissingGlyph(font->GetGlyph(kMissing)))
        << "the title font gained the test's missing letter";
    const CString<wchar_t> word = GameStrings::Instance()->Get(L"Fever");
    const struct {
        const wchar_t* text;
        i32 missingAt;
    } cases[] = {{L"Fe\xD800ver", 2},
                 {L"\xD800"
                  L"Fever",
                  0},
                 {L"Fever\xD800", 5}};
    for (const auto& c : cases) {
        GameStrings::Instance()->Set(L"Fever", c.text);
        Fever title;
        title.Init(Buffer());
        ASSERT_EQ(title.GetGlyphCount(), 6);
        f32 lastX = -1e9f;
        for (i32 i = 0; i < title.GetGlyphCount(); ++i) {
            const FeverGlyph& g = title.GetGlyph(i);
            if (i == c.missingAt) {
                EXPECT_EQ(g.sprite.GetSize()[0], 0.0f) << i;
                continue;
            }
            const SpriteAnimation own = GetGlyphAnimation(font, static_cast<u32>(c.text[i]));
            EXPECT_EQ(g.sprite.GetAnimation().u, own.u) << "letter " << i << " of case " << c.missingAt;
            EXPECT_EQ(g.sprite.GetAnimation().v, own.v) << "letter " << i << " of case " << c.missingAt;
            EXPECT_GT(g.offset.x, lastX) << "letter " << i << " of case " << c.missingAt;
            lastX = g.offset.x;
        }
        // The word sits around its centre as the plain word does.
        EXPECT_GT(title.GetGlyph(c.missingAt == 5 ? 4 : 5).offset.x, 60.0f);
        EXPECT_LT(title.GetGlyph(c.missingAt == 0 ? 1 : 0).offset.x, -60.0f);
    }
    GameStrings::Instance()->Set(L"Fever", word.GetBuffer());
}

TEST_F(FeverTest, LettersPopInOneAfterAnotherThenBreathe) {
    ASSERT_GE(fever.GetGlyphCount(), 5);
    fever.Start(Vector3(0, 0, 0), 0.0f);
    EXPECT_EQ(fever.GetGlyphSize(0), 0.0f);  // shown at once, growing from nothing
    Run(0.075f);
    EXPECT_GE(fever.GetGlyphSize(0), 1.05f - 1e-4f);  // full size after 0.075 s
    EXPECT_EQ(fever.GetGlyphSize(4), 0.0f);
    Run(0.2f - 0.075f - kStep);
    EXPECT_EQ(fever.GetGlyphSize(4), 0.0f) << "the fifth letter waits 0.2 s";
    Run(2 * kStep);
    EXPECT_GT(fever.GetGlyphSize(4), 0.0f);
    f32 smallest = 2.0f, largest = 0.0f;
    for (int t = 0; t < 400; ++t) {
        Run(kStep);
        smallest = std::min(smallest, fever.GetGlyphSize(0));
        largest = std::max(largest, fever.GetGlyphSize(0));
    }
    EXPECT_NEAR(smallest, 1.05f, 0.01f);
    EXPECT_NEAR(largest, 1.2f, 0.01f);
}

TEST_F(FeverTest, DelayedStartShowsNothingUntilTheDelayEnds) {
    fever.Start(Vector3(0, 0, 0), 0.5f);
    Run(0.45f);
    for (i32 i = 0; i < fever.GetGlyphCount(); ++i)
        EXPECT_EQ(fever.GetGlyphSize(i), 0.0f);
    DrawFrame({&fever});
    std::vector<Rgb> px = PixelsIn(Vector3(-250, -60, 0), Vector3(250, 60, 0));
    for (const Rgb& p : px)
        ASSERT_EQ(p.r + p.g + p.b, 0) << "drawn before its delay";
}

TEST_F(FeverTest, WordIsDrawnAroundWhereItStarted) {
    const Vector3 at(0, -200, 0);
    fever.Start(at, 0.0f);
    Run(1.0f);
    DrawFrame({&fever});
    auto Bright = [](const std::vector<Rgb>& px) {
        int n = 0;
        for (const Rgb& p : px)
            n += p.r + p.g + p.b > 300;
        return n;
    };
    int near = Bright(PixelsIn(at - Vector3(250, 80, 0), at + Vector3(250, 80, 0)));
    int far = Bright(PixelsIn(Vector3(-250, 150, 0), Vector3(250, 310, 0)));
    EXPECT_GT(near, 200);
    EXPECT_EQ(far, 0);
    fever.Stop();
    DrawFrame({&fever});
    EXPECT_EQ(Bright(PixelsIn(at - Vector3(250, 80, 0), at + Vector3(250, 80, 0))), 0);
}

}  // namespace
