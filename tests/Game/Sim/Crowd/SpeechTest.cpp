// Tests of the speech bubble: its size and place around the text, mirroring, and the delay,
// fade-in, hold and fade-out on the fixed step; a bubble is free again once it has faded.
#include "Game/Effects/EffectList.h"
#include "Game/Sim/Speech.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr f32 kStep = 0.0125f;

// Each test gets a fresh Speech set up with no owner and drawing in the default test font; the
// tall font has the same characters but larger ascent and descent, so only the line height differs
// between the two.
class SpeechTest : public testing::Test {
protected:
    void SetUp() override {
        font = MakeTestFont(&texture, DefaultTestCharacters());
        // A font whose lines are 40 units high, taller than the bubble's minimum.
        fontfile::Font tall = MakeTestFontData(DefaultTestCharacters());
        tall.ascent = 30.0f;
        tall.descent = -10.0f;
        // The altered font data is written out to a file image and loaded back through
        // LoadFromMemory. The ASSERT stops the test in SetUp if that load fails, so no case runs
        // against a missing font.
        const std::vector<uint8_t> file = fontfile::Write(tall);
        tallFont = std::make_unique<BitMapFont>("tall", &texture);
        ASSERT_TRUE(tallFont->LoadFromMemory(file.data(), static_cast<i32>(file.size())));
        speech.Init(nullptr);
        speech.text.SetFont(font.get());
    }

    // The texture is declared before both fonts, so it is built before them and destroyed after
    // them; both fonts were made with its address.
    FakeTexture texture{"font_texture", 256, 256};
    std::unique_ptr<BitMapFont> font;
    std::unique_ptr<BitMapFont> tallFont;
    Speech speech;
};

// A new bubble is idle and invisible. It keeps a default hold of 2 seconds, and its text alignment
// is pinned as the raw value the text reports.
TEST_F(SpeechTest, StartsIdleAndInactive) {
    EXPECT_FALSE(speech.IsActive());
    EXPECT_EQ(Speech::kStateIdle, speech.state);
    EXPECT_EQ(0.0f, speech.alpha);
    EXPECT_EQ(2.0f, speech.hold);
    EXPECT_EQ(33u, speech.text.GetAlignment());
}

// The bubble is 6 units wider than the text on each side, and its height is the larger of the text
// height and 32, plus 4. For example, a short line gives 36 and a 40-unit tall line gives 44. The
// text box inside is 2 units taller than that height.
TEST_F(SpeechTest, TheBubbleWrapsTheTextAndMirroredBubblesGrowLeft) {
    struct Case {
        const wchar_t* line;
        i32 flipX, flipY;
        bool tall;  // set in the tall font: taller than the 32-unit minimum
    };
    const Case cases[] = {
        {L"Wow!", 0, 0, false}, {L"Wow!", 1, 0, false}, {L"Did you see that?", 1, 1, false},
        {L"Whoa", 0, 1, true},  {L"Whoa", 1, 1, true},
    };
    // With flipX set, the text is placed its own width to the left of this anchor, at 100 - w, so
    // a mirrored bubble grows leftwards from the same point.
    const Vector3 at(100.0f, -50.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flip " << c.flipX << c.flipY << " tall " << c.tall);
        speech.text.SetFont(c.tall ? tallFont.get() : font.get());
        // The arguments are the line, the anchor, the two flips, a 2.25-second hold and no delay.
        speech.Say(c.line, at, c.flipX, c.flipY, 2.25f, 0.0f);
        const f32 w = static_cast<f32>(speech.text.GetTextWidth());
        const f32 textHeight = static_cast<f32>(speech.text.GetTextHeight());
        ASSERT_GT(w, 0.0f);
        // This checks each case's tall flag against the measured height, so every case really
        // takes the branch it claims.
        EXPECT_EQ(c.tall, textHeight > 32.0f);
        const f32 h = c.tall ? textHeight : 32.0f;
        EXPECT_EQ(w + 12.0f, speech.bubble.GetWidth());
        EXPECT_EQ(h + 4.0f, speech.bubble.GetHeight());  // a short line still gets 36 units
        EXPECT_EQ(c.flipX, speech.bubble.m_flipX);
        EXPECT_EQ(c.flipY, speech.bubble.m_flipY);
        Vector3 textAt;
        speech.text.GetPosition(textAt);
        EXPECT_EQ(c.flipX == 1 ? at.x - w : at.x, textAt.x);
        EXPECT_EQ(at.y, textAt.y);
        EXPECT_EQ(6, speech.text.GetX());
        EXPECT_EQ(128, speech.text.GetWidth());
        // The cast truncates the float height to a whole number of units.
        EXPECT_EQ(static_cast<i32>(h + 2.0f), speech.text.GetHeight());
        EXPECT_TRUE(speech.IsActive());
        // With no delay, Say leaves the bubble fading in before the first Update.
        EXPECT_EQ(Speech::kStateFadingIn, speech.state);
    }
}

TEST_F(SpeechTest, WaitsFadesInHoldsAndFadesOut) {
    struct Case {
        f32 delay, hold;
    };
    const Case cases[] = {{0.15f, 6.0f}, {0.0f, 2.25f}, {0.2f, 2.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " hold " << c.hold);
        speech.Say(L"Yeah!", Vector3(), 0, 0, c.hold, c.delay);
        f32 t = 0.0f;
        f32 firstSeen = -1.0f, firstOpaque = -1.0f, lastOpaque = -1.0f, gone = -1.0f;
        f32 lastAlpha = 0.0f;
        bool fadingIn = true;
        // The 20-second cap ends the loop if a bubble never goes inactive.
        while (speech.IsActive() && t < 20.0f) {
            speech.Update(kStep);
            t += kStep;
            if (speech.alpha > 0.0f && firstSeen < 0.0f)
                firstSeen = t;
            // Alpha only rises until opaque and only falls after.
            if (fadingIn)
                EXPECT_GE(speech.alpha, lastAlpha);
            else
                EXPECT_LE(speech.alpha, lastAlpha);
            // Comparing with exactly 1.0 relies on Update holding alpha at precisely 1 during the
            // hold.
            if (speech.alpha == 1.0f) {
                if (firstOpaque < 0.0f)
                    firstOpaque = t;
                lastOpaque = t;
                fadingIn = false;
            }
            lastAlpha = speech.alpha;
            if (!speech.IsActive())
                gone = t;
        }
        // Every moment within one tick of the line's own times.
        EXPECT_NEAR(c.delay, firstSeen, kStep + 1e-4f);
        EXPECT_NEAR(c.delay + 0.1f, firstOpaque, kStep + 1e-4f);
        // The later moments get a looser tolerance because t is a float sum of up to about 500
        // steps and drifts.
        EXPECT_NEAR(c.delay + 0.1f + c.hold, lastOpaque, kStep + 1e-3f);
        EXPECT_NEAR(c.delay + 0.2f + c.hold, gone, kStep + 1e-3f);
        // A finished bubble returns to idle with its timer and alpha at zero, so the next Say
        // starts clean.
        EXPECT_EQ(Speech::kStateIdle, speech.state);
        EXPECT_EQ(0.0f, speech.timer);
        EXPECT_EQ(0.0f, speech.alpha);
    }
}

// The pool holds two bubbles. After 80 steps (1 s), the first (hold 0.5, no delay) has finished at
// about 0.7 s. The second (delay 0.2, hold 3) has been opaque since about 0.3 s, so FindIdle can
// only hand back the first.
TEST_F(SpeechTest, AFadedBubbleIsFreeForTheNextLine) {
    EffectList<Speech> bubbles;
    // Spawned bubbles need the same Init and font as the fixture's own bubble before they can Say.
    bubbles.Spawn(2);
    for (Speech& s : bubbles.GetElements()) {
        s.Init(nullptr);
        s.text.SetFont(font.get());
    }
    Speech* first = bubbles.FindIdle();
    ASSERT_NE(nullptr, first);
    first->Say(L"One", Vector3(), 0, 0, 0.5f, 0.0f);
    Speech* second = bubbles.FindIdle();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    second->Say(L"Two", Vector3(), 1, 0, 3.0f, 0.2f);
    EXPECT_EQ(nullptr, bubbles.FindIdle());
    for (i32 i = 0; i < 80; ++i)  // one second: the first has faded, the second still shows
        bubbles.Update(kStep);
    EXPECT_EQ(first, bubbles.FindIdle());
    EXPECT_TRUE(second->IsActive());
    EXPECT_EQ(1.0f, second->alpha);
}

}  // namespace
