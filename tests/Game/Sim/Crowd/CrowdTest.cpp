// Tests of the crowd: the seat layouts of the two blocks, seating figures (jitter, types, the
// order of the random draws), growth limits, the two-frame animation and the draw order.
#include "Game/Sim/Crowd.h"

#include "Game/Sim/Ramp.h"
#include "Game/State/Globals.h"
#include "Tessam/Graphics/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

constexpr f32 kStep = 0.0125f;
constexpr f32 kLipY = 100.0f;

// A screen of the given width in world units: at 1024 pixels high the view maps one pixel to
// one unit, centred on (0, 0).
void SetScreen(i32 worldWidth) {
    Graphics::SetScreenSize(worldWidth, 1024);
    gViewTransform = Transform::Identity();
    gRamp.leftLip = Vector3(-250.0f, kLipY, 0.0f);
}

std::set<i32> Range(i32 first, i32 last) {
    std::set<i32> out;
    for (i32 i = first; i <= last; ++i)
        out.insert(i);
    return out;
}

std::set<i32> Union(std::initializer_list<std::set<i32>> parts) {
    std::set<i32> out;
    for (const auto& p : parts)
        out.insert(p.begin(), p.end());
    return out;
}

class CrowdTest : public testing::Test {
protected:
    void SetUp() override {
        gGameRNG.Seed(2024);
        SetScreen(577);
    }

    static std::set<i32> Seats(const Crowd& c) {
        std::set<i32> out(c.seats.begin(), c.seats.end());
        EXPECT_EQ(out.size(), static_cast<size_t>(c.seats.GetCount())) << "a seat is listed twice";
        return out;
    }

    Crowd crowd;
};

TEST_F(CrowdTest, SeatLayoutsCentreEachRowsRunInTheBlock) {
    struct Case {
        i32 layout;
        i32 screenWidth;
        i32 columns, rows;
        f32 rowTop;
        std::set<i32> seats;
    };
    const Case cases[] = {
        // Widths 420, 335, 250: 15, 12 and 9 seats.
        {1, 577, 15, 3, kLipY + 108.0f, Union({Range(0, 14), Range(16, 27), Range(33, 41)})},
        // 577 units wide: rows of 417 to 545 units give 15 to 19 seats in 19 columns.
        {0, 577, 19, 5, kLipY + 224.0f,
         Union({Range(2, 16), Range(20, 35), Range(39, 55), Range(57, 74), Range(76, 94)})},
        // 100 units: the first rows are too narrow (negative or under half a seat) and stay empty.
        {0, 100, 2, 5, kLipY + 224.0f, {6, 8, 9}},
        // 10 units: no seat at all.
        {0, 10, 0, 5, kLipY + 224.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " width " << c.screenWidth);
        SetScreen(c.screenWidth);
        crowd.Init(nullptr, c.layout);
        EXPECT_EQ(c.columns, crowd.columns);
        EXPECT_EQ(c.rows, crowd.rows);
        EXPECT_EQ(c.rowTop, crowd.rowTop);
        EXPECT_EQ(c.seats, Seats(crowd));
        EXPECT_TRUE(crowd.IsActive());
        EXPECT_EQ(0, crowd.GetPeopleCount());
        crowd.AddPeople(100);
        EXPECT_EQ(static_cast<i32>(c.seats.size()), crowd.GetPeopleCount());
    }
}

TEST_F(CrowdTest, SettingUpAgainStartsAFreshCrowd) {
    crowd.Init(nullptr, 1);
    crowd.AddPeople(10);
    crowd.Init(nullptr, 1);
    EXPECT_EQ(36, crowd.GetSeatCount());
    EXPECT_EQ(0, crowd.GetPeopleCount());
    crowd.Init(nullptr, 0);
    EXPECT_EQ(85, crowd.GetSeatCount());
    EXPECT_EQ(25, crowd.types.GetCount());
}

TEST_F(CrowdTest, GrowsUntilTheSeatsRunOut) {
    crowd.Init(nullptr, 1);
    struct Step {
        i32 add, expected;
    };
    const Step steps[] = {{3, 3}, {0, 3}, {-4, 3}, {30, 33}, {5, 36}, {1, 36}, {50, 36}};
    for (const Step& s : steps) {
        crowd.AddPeople(s.add);
        EXPECT_EQ(s.expected, crowd.GetPeopleCount()) << "after adding " << s.add;
    }
    // Every seat holds one figure.
    std::set<std::pair<f32, f32>> spots;
    for (i32 i = 0; i < crowd.GetPeopleCount(); ++i) {
        const Vector3 p = crowd.GetPersonPosition(i);
        spots.emplace(p.x, p.y);
    }
    EXPECT_EQ(36u, spots.size());
}

TEST_F(CrowdTest, FiguresSitOnTheirSeatsWithJitterAndTheirTypesFrames) {
    for (i32 layout : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "layout " << layout);
        crowd.Init(nullptr, layout);
        crowd.AddPeople(crowd.GetSeatCount());
        const i32 typeBase = layout == 1 ? 25 : 0;
        const i32 typeCount = layout == 1 ? 20 : 25;
        std::set<i32> types;
        for (i32 a = 0; a < crowd.GetPeopleCount(); ++a) {
            const Person& p = crowd.people[a];
            const i32 seat = crowd.seats[a];
            const i32 row = seat / crowd.columns;
            const i32 col = seat % crowd.columns;
            const f32 centre = 28.0f * (static_cast<f32>(col) + (row % 2 == 1 ? 0.5f : 0.0f) -
                                        static_cast<f32>(crowd.columns - 1) / 2.0f);
            const Vector3 at = p.sprite.GetPosition();
            EXPECT_EQ(std::trunc(at.x), at.x);
            EXPECT_EQ(std::trunc(at.y), at.y);
            EXPECT_LE(std::fabs(at.x - centre), 7.0f) << "figure " << a;
            EXPECT_LE(std::fabs(at.y - (crowd.rowTop + static_cast<f32>(row) * crowd.rowSpacing)), 4.0f);
            EXPECT_EQ(0.0f, at.z);
            EXPECT_EQ(layout == 1 ? 0.8f : 1.0f, p.sprite.GetScale()[0]);
            EXPECT_EQ(p.sprite.GetScale()[0], p.sprite.GetScale()[1]);
            EXPECT_TRUE(p.frame == 0.0f || p.frame == 1.0f);
            EXPECT_GE(p.rate, 2.0f);
            EXPECT_LT(p.rate, 4.0f);
            EXPECT_EQ(2, p.frameCount);
            EXPECT_EQ(0, p.firstFrame % 2);
            types.insert(p.firstFrame / 2);
        }
        // The first figures take every type once before any type repeats.
        EXPECT_EQ(Range(typeBase, typeBase + typeCount - 1), types);
    }
}

TEST_F(CrowdTest, RandomNumbersAreDrawnInTheOrderJitterMirrorFrameRate) {
    crowd.Init(nullptr, 1);
    crowd.AddPeople(2);
    for (i32 a = 2; a < 6; ++a) {
        RNGTwister replay = crowd.random;  // the crowd's generator as AddPeople will find it
        const u32 roundsTaken = gGameRNG.GetCount();
        crowd.AddPeople(1);
        const f32 r1 = replay.NextFloat();
        const f32 r2 = replay.NextFloat();
        replay.NextFloat();  // mirror
        const u32 word = replay.Next32();
        const f32 r3 = replay.NextFloat();
        const Person& p = crowd.people[a];
        const i32 seat = crowd.seats[a];
        const i32 row = seat / crowd.columns;
        const f32 across = static_cast<f32>(seat % crowd.columns) + static_cast<f32>(row % 2) * 0.5f - 7.0f;
        EXPECT_EQ(std::trunc(28.0f * across + 14.0f * r1 - 7.0f), p.sprite.GetPosition().x);
        EXPECT_EQ(std::trunc(crowd.rowTop + 16.0f * static_cast<f32>(row) + 8.0f * r2 - 4.0f),
                  p.sprite.GetPosition().y);
        EXPECT_EQ(static_cast<f32>(word & 1), p.frame);
        EXPECT_EQ(2.0f + 2.0f * r3, p.rate);
        EXPECT_EQ(crowd.random.GetCount(), replay.GetCount());
        EXPECT_EQ(gGameRNG.GetCount(), roundsTaken);  // nothing of the round's
    }
}

// A window's width decides how many seats there are, and so how many numbers the seats and the
// people on them take: none come from the round's generator, which a resized window would
// otherwise shift for the rest of the round.
TEST_F(CrowdTest, TheWindowsWidthTakesNothingFromTheRoundsNumbers) {
    std::set<i32> seatCounts;
    std::set<u32> taken;
    for (i32 width : {320, 577, 1200}) {
        SCOPED_TRACE(width);
        SetScreen(width);
        gGameRNG.Seed(7);
        crowd.Init(nullptr, 0);
        crowd.AddPeople(500);
        seatCounts.insert(crowd.GetSeatCount());
        SetScreen(width == 320 ? 1200 : 320);  // the window resized in the round
        crowd.FitGameArea();
        crowd.AddPeople(500);
        seatCounts.insert(crowd.GetSeatCount());
        taken.insert(gGameRNG.GetCount());
    }
    EXPECT_GE(seatCounts.size(), 3u);  // the widths made different crowds
    EXPECT_EQ(taken.size(), 1u);
}

TEST_F(CrowdTest, SameSeedSeatsTheSameCrowd) {
    auto seated = [this](u32 seed) {
        gGameRNG.Seed(seed);
        crowd.Init(nullptr, 0);
        crowd.AddPeople(20);
        std::vector<std::tuple<f32, f32, f32, i32>> out;
        for (const Person& p : crowd.people)
            out.emplace_back(p.sprite.GetPosition().x, p.sprite.GetPosition().y, p.rate, p.firstFrame);
        return out;
    };
    EXPECT_EQ(seated(5), seated(5));
    EXPECT_NE(seated(5), seated(6));
}

TEST_F(CrowdTest, FramesAdvanceAtTheirRateAndWrapAfterTheSecond) {
    crowd.Init(nullptr, 1);
    crowd.AddPeople(3);
    struct Case {
        f32 frame, rate, dt, expected;
    };
    const Case cases[] = {
        {1.99f, 2.0f, kStep, 0.015f},  // just below 2 wraps to just above 0
        {0.5f, 3.0f, kStep, 0.5375f},
        {0.99f, 2.0f, kStep, 1.015f},  // on to the second frame
        {1.9f, 4.0f, 0.025f, 0.0f},    // reaching 2 exactly wraps to 0
    };
    for (const Case& c : cases) {
        Person& p = crowd.people[0];
        p.frame = c.frame;
        p.rate = c.rate;
        crowd.Update(c.dt);
        EXPECT_NEAR(c.expected, p.frame, 1e-5f) << "from " << c.frame;
    }
    // Over a second a figure at 3 frames a second shows its two frames in turn.
    Person& p = crowd.people[1];
    p.frame = 0.0f;
    p.rate = 3.0f;
    i32 changes = 0;
    i32 last = 0;
    for (i32 i = 0; i < 80; ++i) {
        crowd.Update(kStep);
        const i32 shown = static_cast<i32>(p.frame);
        ASSERT_TRUE(shown == 0 || shown == 1);
        changes += shown != last;
        last = shown;
    }
    EXPECT_EQ(3, changes);

    // An inactive crowd stands still.
    crowd.SetActive(false);
    const f32 before = p.frame;
    crowd.Update(kStep);
    EXPECT_EQ(before, p.frame);
}

TEST_F(CrowdTest, DrawsTopOfTheScreenFirstAndEqualHeightsInTheOrderAdded) {
    crowd.Init(nullptr, 1);
    crowd.AddPeople(5);
    const f32 heights[5] = {10.0f, 5.0f, 10.0f, 0.0f, 5.0f};
    for (i32 i = 0; i < 5; ++i)
        crowd.people[i].sprite.SetPosition(Vector3(static_cast<f32>(i), heights[i], 0.0f));
    crowd.BuildDrawList();
    const i32 expected[5] = {3, 1, 4, 0, 2};
    ASSERT_EQ(5, crowd.drawList.GetCount());
    for (i32 k = 0; k < 5; ++k)
        EXPECT_EQ(&crowd.people[expected[k]].sprite, crowd.drawList[k]) << "place " << k;
}

}  // namespace
