// Tests of the clock and timers: timebases, durations, injected time sources.
#include "Tessam/Clock.h"

#include <gtest/gtest.h>

namespace {

// This is the counter the injected source returns. Each test moves time by adding to it.
u64 gFakeNanoseconds = 0;
u64 FakeSource() {
    return gFakeNanoseconds;
}

class ClockTest : public ::testing::Test {
protected:
    // SetUp starts the fake clock at 5 s before each test. TearDown removes the source and
    // restores the 1/1 timebase, so other tests see the defaults.
    void SetUp() override {
        gFakeNanoseconds = 5000000000ull;
        Clock_SetNanosecondSource(FakeSource);
    }
    void TearDown() override {
        Clock_SetNanosecondSource(nullptr);
        Clock_SetTimebase(1, 1);
    }
};

TEST_F(ClockTest, FrequencyFollowsTheTimebase) {
    struct Case {
        u32 numer, denom;
        i64 frequency;
    } cases[] = {{1, 1, 1000000000}, {125, 3, 24000000}, {3, 125, 41666666666}, {0, 0, 1000000000}};
    for (const Case& c : cases) {
        Clock_SetTimebase(c.numer, c.denom);
        EXPECT_EQ(CLK_MACH().GetFrequency(), c.frequency) << c.numer << "/" << c.denom;
    }
}

TEST_F(ClockTest, NewTimerDescribesAZeroFrame) {
    CTimer<CLK_MACH> timer;
    EXPECT_EQ(timer.GetDuration(), 0u);
    EXPECT_EQ(timer.GetSeconds(), 0.0);
}

TEST_F(ClockTest, OneSecondApartIsOneFrequencyOfTicks) {
    for (auto base : {MachTimebase{1, 1}, MachTimebase{125, 3}}) {
        Clock_SetTimebase(base.numer, base.denom);
        CTimer<CLK_MACH> timer;
        gFakeNanoseconds += 1000000000ull;
        timer.Sample();
        EXPECT_EQ(static_cast<i64>(timer.GetDuration()), timer.GetClock().GetFrequency());
        EXPECT_DOUBLE_EQ(timer.GetSeconds(), 1.0);
        EXPECT_DOUBLE_EQ(timer.GetMilliseconds(), 1000.0);
        EXPECT_DOUBLE_EQ(timer.GetMicroseconds(), 1000000.0);

        gFakeNanoseconds += 12500000ull;  // one fixed tick of 0.0125 s
        timer.Sample();
        EXPECT_NEAR(timer.GetSeconds(), 0.0125, 1e-9);

        // Reset discards the 900 s that passed since the last Sample.
        gFakeNanoseconds += 900000000000ull;  // a long pause, dropped by Reset
        timer.Reset();
        EXPECT_EQ(timer.GetDuration(), 0u);
    }
}

TEST_F(ClockTest, TicksDoNotOverflowOnLongUptimes) {
    Clock_SetTimebase(125, 3);
    // Here ns * 3 exceeds 2^64. The expected value is worked out in 128 bits and then divided by
    // 125, and GetTicks must also store the same value through out.
    gFakeNanoseconds = 0xFFFFFFFFFFFFFFF0ull;  // ns * denom would overflow 64 bits
    CLK_MACH clock;
    u64 out = 0;
    u64 ticks = clock.GetTicks(&out);
    EXPECT_EQ(ticks, out);
    EXPECT_EQ(ticks, static_cast<u64>((static_cast<unsigned __int128>(gFakeNanoseconds) * 3) / 125));
}

// This test has no fixture, so no fake source is installed and the clock reads real time.
TEST(MonotonicClock, NeverRunsBackwards) {
    CLK_MACH clock;
    u64 previous = clock.GetTicks(nullptr);
    for (int i = 0; i < 1000; ++i) {
        u64 now = clock.GetTicks(nullptr);
        EXPECT_GE(now, previous);
        previous = now;
    }
}

}  // namespace
