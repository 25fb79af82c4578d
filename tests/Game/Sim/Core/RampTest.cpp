// Tests of the ramp: the fill from the visible screen, the swept-sphere segment test and the
// path query that holds a body on the surface.
#include "Game/Sim/Ramp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The game's camera shows the screen 1024 units tall centred on 0: its bottom edge is y = 512.
constexpr f32 kScreenBottom = 512.0f;
constexpr f32 kTopY = 150.0f;     // 512 - 370 + 8
constexpr f32 kBottomY = 336.0f;  // 512 - 224 + 48

RampSegment MakeSegment(Vector3 a, Vector3 b) {
    RampSegment s;
    s.a = a;
    s.b = b;
    SetRampSegmentFrame(s);
    return s;
}

void ExpectNear(const Vector3& expected, const Vector3& actual, f32 tolerance = 1e-4f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(RampFill, ChainOfSixtyEightSegmentsFromTheRightWallTopToTheLeftWallTop) {
    BuildRamp(kScreenBottom);
    BuildRamp(kScreenBottom);  // a second fill replaces the first
    ASSERT_EQ(kRampSegmentCount, gRamp.segments.GetCount());
    EXPECT_EQ(Vector3(-250.0f, kTopY, 0.0f), gRamp.leftLip);
    EXPECT_EQ(Vector3(250.0f, kTopY, 0.0f), gRamp.rightLip);
    EXPECT_EQ(Vector3(0.0f, kBottomY, 0.0f), gRamp.bottom);

    const RampSegment& first = gRamp.segments[0];
    EXPECT_EQ(Vector3(250.0f, kTopY - 1024.0f, 0.0f), first.a);
    EXPECT_EQ(gRamp.rightLip, first.b);
    ExpectNear(Vector3(-1.0f, 0.0f, 0.0f), first.normal);
    const RampSegment& last = gRamp.segments.Last();
    EXPECT_EQ(gRamp.leftLip, last.a);
    EXPECT_EQ(Vector3(-250.0f, kTopY - 1024.0f, 0.0f), last.b);
    ExpectNear(Vector3(1.0f, 0.0f, 0.0f), last.normal);

    i32 flats = 0;
    for (i32 i = 0; i < gRamp.segments.GetCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        const RampSegment& s = gRamp.segments[i];
        if (i > 0) {
            EXPECT_EQ(gRamp.segments[i - 1].b, s.a);
        }
        EXPECT_GT(s.length, 0.0f);
        EXPECT_NEAR(s.length, (s.b - s.a).Length(), 1e-3f);
        EXPECT_NEAR(1.0f, s.normal.Length(), 1e-5f);
        EXPECT_NEAR(0.0f, s.normal.Dot(s.dir), 1e-5f);
        // Into the U: never downward, and toward the centre line.
        Vector3 mid = (s.a + s.b) * 0.5f;
        EXPECT_LE(s.normal.y, 1e-5f);
        EXPECT_LE(s.normal.x * mid.x, 1e-3f);
        EXPECT_GE(s.a.y, kTopY - 1024.0f);
        EXPECT_LE(s.a.y, kBottomY);
        if (s.a.y == kBottomY && s.b.y == kBottomY) {
            ++flats;
            EXPECT_LT(s.dir.x, 0.0f);
            ExpectNear(Vector3(0.0f, -1.0f, 0.0f), s.normal);
        }
    }
    EXPECT_EQ(2, flats);
}

// A flat floor from x = 100 to x = -100 at y = 336 (normal up), and sweeps against it.
TEST(RampSegmentSweep, ResultsOnAFlatFloor) {
    RampSegment floor = MakeSegment(Vector3(100.0f, kBottomY, 0.0f), Vector3(-100.0f, kBottomY, 0.0f));
    struct Case {
        const char* what;
        Vector3 p;
        Vector3 dir;
        f32 len;
        i32 result;
        f32 t;
        Vector3 push;
    };
    const Vector3 down(0.0f, 1.0f, 0.0f), up(0.0f, -1.0f, 0.0f), right(1.0f, 0.0f, 0.0f), none;
    const Case cases[] = {
        {"resting at the contact distance", {0, kBottomY - 4, 0}, none, 0.0f, 0, 0.0f, none},
        // (The single-precision quarter turn tilts the normal by 4e-8: sliding toward +x is not approaching.)
        {"sunk in, sliding along", {20, kBottomY - 1, 0}, right, 2.0f, 0, 0.0f, {0, -3, 0}},
        {"sunk in, still falling", {20, kBottomY - 1, 0}, down, 5.0f, 1, 0.0f, {0, -3, 0}},
        {"falling, reaches the floor within the move", {0, kBottomY - 10, 0}, down, 10.0f, 1, 0.6f, none},
        {"falling, too far above for this move", {0, kBottomY - 20, 0}, down, 10.0f, -1, 1.6f, none},
        {"rising away", {0, kBottomY - 10, 0}, up, 10.0f, -1, 100.0f, none},
        {"behind the surface", {0, kBottomY + 2, 0}, down, 1.0f, -1, 100.0f, none},
        {"beside an end, moving away from it", {102, kBottomY - 2, 0}, right, 3.0f, 2, 0.0f, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f32 t = -7.0f, u = -7.0f;
        Vector3 push(9, 9, 9);
        EXPECT_EQ(c.result, IntersectRampSegment(c.p, c.dir, c.len, kRampBodyRadius, floor, t, u, push));
        EXPECT_NEAR(c.t, t, 1e-5f);
        ExpectNear(c.push, push);
    }
}

TEST(RampSegmentSweep, EndPointAheadIsHitOnItsCircle) {
    // Moving down and left straight at the floor's start (100, 336) from outside its span: the
    // sphere meets the end point before it could reach the line inside the span.
    RampSegment floor = MakeSegment(Vector3(100.0f, kBottomY, 0.0f), Vector3(-100.0f, kBottomY, 0.0f));
    Vector3 dir = Vector3(-1.0f, 1.0f, 0.0f).Normalized();
    Vector3 p(110.0f, kBottomY - 10.0f, 0.0f);
    f32 t, u;
    Vector3 push;
    ASSERT_EQ(1, IntersectRampSegment(p, dir, 20.0f, kRampBodyRadius, floor, t, u, push));
    Vector3 centre = p + dir * (t * 20.0f);
    EXPECT_NEAR(kRampBodyRadius, (centre - floor.a).Length(), 1e-3f);
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(u, 0.0f);  // beyond a: such contacts never count for the path query
}

TEST(RampPath, HoldsBodiesOnTheBuiltRamp) {
    BuildRamp(kScreenBottom);
    Vector3 n;
    {
        SCOPED_TRACE("resting at the contact distance in the middle of a flat");
        Vector3 pos(46.0f, kBottomY - 4.0f, 0.0f), vel;
        ASSERT_EQ(1, QueryRampPath(gRamp.segments, pos, pos, vel, n));
        EXPECT_EQ(Vector3(46.0f, kBottomY - 4.0f, 0.0f), pos);
        EXPECT_EQ(Vector3(), vel);
        ExpectNear(Vector3(0.0f, -1.0f, 0.0f), n);
    }
    {
        SCOPED_TRACE("falling from 20 to 10 above the bottom in one tick");
        Vector3 pos(46.0f, kBottomY - 10.0f, 0.0f), vel(0.0f, 800.0f, 0.0f);
        ASSERT_EQ(1, QueryRampPath(gRamp.segments, Vector3(46.0f, kBottomY - 20.0f, 0.0f), pos, vel, n));
        EXPECT_EQ(Vector3(46.0f, kBottomY - 10.0f, 0.0f), pos);
        EXPECT_NEAR(0.0f, vel.y, 1e-3f);
    }
    {
        SCOPED_TRACE("in the air over the left lip, pressed into the wall above it");
        Vector3 pos(-247.0f, 100.0f, 0.0f), vel(-560.0f, -40.0f, 0.0f);
        ASSERT_EQ(1, QueryRampPath(gRamp.segments, Vector3(-240.0f, 100.0f, 0.0f), pos, vel, n));
        EXPECT_NEAR(-246.0f, pos.x, 1e-4f);
        EXPECT_NEAR(0.0f, vel.x, 1e-3f);
        EXPECT_NEAR(-40.0f, vel.y, 1e-3f);
        ExpectNear(Vector3(1.0f, 0.0f, 0.0f), n);
    }
    {
        SCOPED_TRACE("high in the air in the middle: no contact, nothing written");
        Vector3 pos(0.0f, 0.0f, 0.0f), vel(0.0f, 100.0f, 0.0f), untouched(5, 5, 5);
        EXPECT_EQ(0, QueryRampPath(gRamp.segments, Vector3(0.0f, -1.0f, 0.0f), pos, vel, untouched));
        EXPECT_EQ(Vector3(5, 5, 5), untouched);
        EXPECT_EQ(Vector3(0.0f, 100.0f, 0.0f), vel);
    }
}

TEST(RampPath, PicksTheContactNearestItsSegmentMiddleAndBlendsTowardTheNeighbour) {
    // Two overlapping floor pieces touched at u = 0.3 and u = 0.6, and a slope after the second.
    ArrayFixed<RampSegment> chain;
    chain.Add(MakeSegment(Vector3(0, 0, 0), Vector3(10, 0, 0)));
    chain.Add(MakeSegment(Vector3(-3, 0, 0), Vector3(7, 0, 0)));
    chain.Add(MakeSegment(Vector3(7, 0, 0), Vector3(15, -6, 0)));
    ASSERT_NEAR(1.0f, chain[0].normal.y, 1e-6f);
    Vector3 pos(3.0f, 2.0f, 0.0f), vel(5.0f, -3.0f, 0.0f), n;
    ASSERT_EQ(1, QueryRampPath(chain, pos, pos, vel, n));
    // u = 0.6 wins; its normal moves 0.1 of the way to the slope's (0.6, 0.8).
    ExpectNear(Vector3(0.06f, 0.98f, 0.0f), n, 1e-5f);
    ExpectNear(Vector3(3.0f, 4.0f, 0.0f), pos);  // pushed out to the contact distance
    // The push of 2 units becomes 160 units/s for one tick, then the component along the
    // (unnormalised) blended normal is removed.
    Vector3 pushed(5.0f, 157.0f, 0.0f);
    ExpectNear(pushed - n * pushed.Dot(n), vel, 1e-3f);

    ArrayFixed<RampSegment> empty;
    EXPECT_EQ(0, QueryRampPath(empty, pos, pos, vel, n));
}

}  // namespace
