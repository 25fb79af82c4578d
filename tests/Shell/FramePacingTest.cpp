// When the frame loop's next frame is due, on a clock of the test's: frames that come early are
// held to the reported rate (a rate no display has counts as 60) without drifting, from the first
// one, until the swap is shown to wait for the display (vertical sync); from then on nothing is
// held and the frames follow the display's real beat, faster or slower than the rate the system
// reports, or another display's altogether, or fall behind it where they take two vblanks or
// more; and however long the game ran before, the next turn is never due much more than a period
// ahead, so a pause waits no longer.
#include "Shell/FramePacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace {

// A loop of the game's over a simulated display: each frame's own work, then its swap (which
// draws for `swapSeconds`, and where the display has vertical sync returns at its next vblank),
// then a sleep until the pacing says, which wakes 0.1 ms late.
struct Display {
    const char* what;
    f64 realHz;      // the display's real rate; 0: no vertical sync, the swap returns at once
    i32 reportedHz;  // what the system tells (0: nothing)
    f64 workLow = 0.002, workHigh = 0.004;  // a frame's own time, evenly spread
    f64 swapLow = 0, swapHigh = 0;          // the swap's own drawing, evenly spread
    int loadingFrames = 0;                  // frames of 5 to 60 ms first (the game loading)
    f64 returnLate = 0;  // a waiting swap returns up to this long after the vblank (a busy machine)
    // One return in `lateEvery` comes up to `lateBy` after its vblank (the game woken late now and
    // then), and one frame in `stallEvery` takes 20 to 60 ms (0: never).
    int lateEvery = 0;
    f64 lateBy = 0;
    int stallEvery = 0;
    // Without vertical sync, a display server that takes this long with each frame after its swap
    // returned, while the next one is drawn: the next swap returns no sooner (0: none).
    f64 serverLow = 0, serverHigh = 0;
    // The machine busier and busier: by the run's end a waiting swap returns up to this long after
    // the vblank, rising evenly from returnLate (0: as returnLate throughout).
    f64 returnLateAtTheEnd = 0;
    // A compositor that repaints this long after its last repaint, keeping to no steady rate: a swap
    // that waits for it returns at its next repaint (0: none).
    f64 repaintLow = 0, repaintHigh = 0;
    // A busy machine: the game waits for a processor up to this long (evenly spread) at every
    // wake-up, after a sleep and when its swap returns, and again within its work (0: never).
    f64 busy = 0;
    // A loaded machine's returns: each comes after its vblank by a time spread as the waits of a
    // queue, most of them short and a few long, of this mean (0: none).
    f64 returnLateMean = 0;
    int slowFrames = 0;  // frames of 9 to 12 ms first (two vblanks each at 144 Hz), left out as the loading
};

struct Played {
    u64 frames = 0;
    f64 seconds = 0;
    // From the first second after the loading on: the swap may be judged over the first frames,
    // and held to the reported rate until it is shown to wait.
    u64 missed = 0;  // vblanks at which nothing new was shown, although a frame could have been ready
    u64 held = 0;    // frames the loop held
    f64 hz = 0;      // frames a second
    size_t mostInASecond = 0;  // the most frames in any second, the first one included
    f64 farthestAhead = 0;     // the farthest the next turn was ever due ahead, in periods
    std::string said;          // what --stats says of the pacing
    f64 period = 0;            // the period the frames kept to at the end
};

// The first second after the loading: the swap is judged over its frames.
constexpr f64 kLaunch = 1.0;

Played Play(const Display& d, f64 seconds, u32 seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<f64> work(d.workLow, d.workHigh), swap(d.swapLow, d.swapHigh),
        loading(0.005, 0.060), returnLate(0, d.returnLate), lateBy(0, d.lateBy), stall(0.020, 0.060),
        server(d.serverLow, d.serverHigh), repaintGap(d.repaintLow, d.repaintHigh), busy(0, d.busy);
    std::exponential_distribution<f64> queued(d.returnLateMean > 0 ? 1 / d.returnLateMean : 1);
    f64 serverFree = 0, repaint = 0;
    FramePacing pacing(d.reportedHz);
    Played p;
    f64 now = 0;
    pacing.Start(now);
    const f64 vblank = d.realHz > 0 ? 1 / d.realHz : 0;
    long long shown = -1;
    u64 launchFrames = 0;
    f64 launchEnd = 0, loaded = 0;
    std::deque<f64> lastSecond;
    while (now < seconds) {
        const bool loadingFrame = p.frames < static_cast<u64>(d.loadingFrames);
        const bool stalled = d.stallEvery > 0 && random() % static_cast<u32>(d.stallEvery) == 0;
        const auto waited = [&]() { return d.busy > 0 ? busy(random) : 0.0; };
        const bool slowFrame = !loadingFrame && p.frames < static_cast<u64>(d.slowFrames);
        const f64 began = now +
                          (loadingFrame ? loading(random)
                           : slowFrame  ? 0.009 + 0.003 * std::uniform_real_distribution<f64>(0, 1)(random)
                           : stalled    ? stall(random)
                                        : work(random)) +
                          waited();
        f64 returned = began + (d.swapHigh > 0 ? swap(random) : 0);
        if (d.serverHigh > 0) {
            returned = std::max(returned, serverFree);
            serverFree = returned + server(random);
        }
        if (d.repaintHigh > 0) {
            while (repaint < returned)
                repaint += repaintGap(random);
            returned = repaint;
        }
        if (vblank > 0) {
            const long long at = static_cast<long long>(std::floor(returned / vblank + 1e-9)) + 1;
            returned = static_cast<f64>(at) * vblank + (d.returnLate > 0 ? returnLate(random) : 0);
            if (d.returnLateAtTheEnd > 0)
                returned += std::uniform_real_distribution<f64>(0, 1)(random) *
                            (d.returnLateAtTheEnd - d.returnLate) * std::min(1.0, now / seconds);
            if (d.lateEvery > 0 && random() % static_cast<u32>(d.lateEvery) == 0)
                returned += lateBy(random);
            if (d.returnLateMean > 0)
                returned += queued(random);
            // The frames' own work is chosen to fit a vblank of the display, but where a row makes
            // them slower than it.
            if (shown >= 0 && at - shown > 1 && !loadingFrame && !slowFrame && !stalled &&
                began > loaded + kLaunch)
                p.missed += static_cast<u64>(at - shown - 1);
            shown = at;
        }
        returned += waited();
        pacing.Presented(began, returned);
        const f64 due = pacing.TurnEnded(returned, true);
        p.frames++;
        lastSecond.push_back(returned);
        while (lastSecond.front() < returned - 1.0)
            lastSecond.pop_front();
        p.mostInASecond = std::max(p.mostInASecond, lastSecond.size());
        if (loadingFrame || slowFrame)
            loaded = returned;
        if (returned <= loaded + kLaunch)
            launchFrames = p.frames, launchEnd = returned;
        p.farthestAhead = std::max(p.farthestAhead, (due - returned) / pacing.Period());
        now = returned;
        if (due > now) {
            now = due + 0.0001 + waited();
            p.held += returned > loaded + kLaunch;
        }
    }
    p.seconds = now;
    p.hz = static_cast<f64>(p.frames - launchFrames) / (now - launchEnd);
    p.said = pacing.Describe();
    p.period = pacing.Period();
    return p;
}

constexpr f64 kAMinute = 60;

// The display's rate as --stats says it was measured (0: it says none was).
f64 SaidHz(const std::string& said) {
    const size_t at = said.find(" Hz as measured");
    if (at == std::string::npos)
        return 0;
    return atof(said.c_str() + said.rfind(' ', at - 1) + 1);
}

// With vertical sync: no vblank is missed where a frame could be ready for every one, nothing is
// held, the frames come at the display's real rate, and --stats says the swap paced them at it.
TEST(FramePacing, AWaitingSwapPacesTheFramesAtTheDisplaysRealRate) {
    Display slowFirst{"144 Hz, no rate reported, after 200 frames of 9 to 12 ms", 144, 0};
    slowFirst.slowFrames = 200;
    const Display displays[] = {
        {"60.00 Hz, reported 60", 60.00, 60},
        {"60.02 Hz, reported 60", 60.02, 60},
        {"60.05 Hz, reported 60", 60.05, 60},
        {"144.05 Hz, reported 144", 144.05, 144},
        {"59.94 Hz, reported 59", 59.94, 59},
        {"144 Hz, reported 60 (the window moved there from a 60 Hz screen)", 144, 60},
        {"144 Hz, no rate reported", 144, 0},
        {"60 Hz, reported 144 (the window moved there from a 144 Hz screen)", 60, 144},
        {"144 Hz, reported 60, after 200 frames of loading", 144, 60, 0.002, 0.004, 0, 0, 200},
        {"120 Hz, reported 60, after 200 frames of loading", 120, 60, 0.002, 0.004, 0, 0, 200},
        {"144 Hz, no rate reported, after 200 frames of loading", 144, 0, 0.002, 0.004, 0, 0, 200},
        // The first frames take two vblanks each, then one each.
        slowFirst,
        {"60 Hz, the swap drawing for 1 to 3 ms first", 60, 60, 0.002, 0.004, 0.001, 0.003},
        {"144 Hz, reported 60, the swap returning up to 0.3 ms late", 144, 60, 0.002, 0.004, 0, 0, 0, 0.0003},
        {"60.05 Hz, reported 60, the swap returning up to 0.6 ms late", 60.05, 60, 0.002, 0.004, 0, 0, 0,
         0.0006},
        // Frames that fill most of the period leave the swap little to wait: it still waits.
        {"165 Hz, reported 60, frames of 5.5 to 5.9 ms", 165, 60, 0.0055, 0.0059},
        {"144 Hz, reported 60, frames of 6.0 to 6.8 ms", 144, 60, 0.0060, 0.0068},
        {"60 Hz, frames of 15.9 to 16.5 ms", 60, 60, 0.0159, 0.0165},
        // Displays faster than 500 Hz are sold.
        {"540 Hz, reported 540", 540, 540, 0.0005, 0.0015},
        {"960 Hz, reported 960", 960, 960, 0.0002, 0.0008},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.what);
        const Played p = Play(d, kAMinute);
        EXPECT_EQ(p.missed, 0u);
        EXPECT_EQ(p.held, 0u);
        EXPECT_NEAR(p.hz, d.realHz, d.realHz * 0.0005);
        char rate[64];
        snprintf(rate, sizeof rate, "at its %.2f Hz as measured", d.realHz);
        EXPECT_EQ(p.said.rfind("paced by the swap, which waits for the display, ", 0), 0u) << p.said;
        EXPECT_NE(p.said.find(rate), std::string::npos) << p.said;
    }
}

// A short run on a busy machine, as the game's first seconds: the display's rate is measured from
// the swap's returns within 0.05 % (60.05 Hz is not 60) although the game loads first, a return
// now and then comes milliseconds late, and a frame now and then stalls past a vblank or several.
TEST(FramePacing, AFewLateReturnsAndStallsDoNotMoveTheMeasuredRate) {
    const Display displays[] = {
        {"60 Hz, one return in 20 up to 4 ms late", 60, 60, 0.002, 0.004, 0, 0, 30, 0.0001, 20, 0.004},
        {"60 Hz, one return in 10 up to 4 ms late, one frame in 30 stalled", 60, 60, 0.002, 0.004, 0, 0, 30,
         0.0001, 10, 0.004, 30},
        {"60.05 Hz, one return in 10 up to 4 ms late, one frame in 30 stalled", 60.05, 60, 0.002, 0.004, 0, 0,
         30, 0.0001, 10, 0.004, 30},
        {"59.94 Hz, one return in 5 up to 2 ms late", 59.94, 60, 0.002, 0.004, 0, 0, 30, 0.0001, 5, 0.002},
        {"144 Hz, one return in 20 up to 1.5 ms late, one frame in 50 stalled", 144, 0, 0.002, 0.004, 0, 0,
         30, 0.0001, 20, 0.0015, 50},
        {"60 Hz, frames of a steady 1 ms, returns up to 0.4 ms late, one in 10 up to 4 ms, one frame in 30 "
         "stalled",
         60, 60, 0.001, 0.0011, 0, 0, 30, 0.0004, 10, 0.004, 30},
        {"144 Hz, frames of a steady 1 ms, one return in 8 up to 4 ms late, one frame in 30 stalled", 144, 0,
         0.001, 0.0011, 0, 0, 30, 0.0004, 8, 0.004, 30},
        {"60 Hz, one return in 10 up to 15 ms late (some pass for the next vblank's)", 60, 60, 0.002, 0.004,
         0, 0, 30, 0.0001, 10, 0.015},
        {"60 Hz, the machine busier and busier: returns up to 0.1 ms late at first, 3 ms at the end", 60, 60,
         0.002, 0.004, 0, 0, 30, 0.0001, 0, 0, 0, 0, 0, 0.003},
        {"144 Hz, the machine busier and busier: returns up to 0.1 ms late at first, 1.5 ms at the end", 144,
         0, 0.002, 0.004, 0, 0, 30, 0.0001, 0, 0, 0, 0, 0, 0.0015},
        {"60 Hz, frames of a steady 1 ms, one return in 5 up to 8 ms late, one frame in 30 stalled", 60, 60,
         0.001, 0.0011, 0, 0, 30, 0.0003, 5, 0.008, 30},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.what);
        for (f64 seconds : {5.0, 60.0}) {
            const Played p = Play(d, seconds);
            EXPECT_EQ(p.said.rfind("paced by the swap, which waits for the display, ", 0), 0u) << p.said;
            EXPECT_EQ(p.held, 0u) << seconds << " s";
            EXPECT_NEAR(SaidHz(p.said), d.realHz, d.realHz * 0.0005) << seconds << " s: " << p.said;
        }
    }
}

// Without vertical sync: frames are held to the reported rate (60 where it makes no sense), no
// faster in any second, never due much more than a period ahead; a swap that spends a while
// drawing (software rendering) does not pass for one that waits.
TEST(FramePacing, WhereTheSwapReturnsAtOnceTheLoopHoldsTheFramesToTheReportedRate) {
    struct Case {
        Display display;
        f64 expectHz;
    };
    const Case cases[] = {
        {{"reported 60", 0, 60}, 60},
        {{"no rate reported", 0, 0}, 60},
        {{"1000 reported", 0, 1000}, 60},
        {{"1 reported", 0, 1}, 60},
        {{"144 reported", 0, 144}, 144},
        {{"540 reported", 0, 540, 0.0005, 0.001}, 540},
        // Xvfb: the swap takes 0.7 to 1.7 ms and the frames' own work little, from the first frame on.
        {{"the swap drawing for 0.7 to 1.7 ms, frames of 0.1 to 0.5 ms, no rate reported", 0, 0, 0.0001,
          0.0005, 0.0007, 0.0017},
         60},
        {{"the swap drawing for 0.7 to 1.7 ms, frames of 0.1 to 0.5 ms, after loading", 0, 60, 0.0001, 0.0005,
          0.0007, 0.0017, 30},
         60},
        {{"the swap drawing for 5 ms", 0, 60, 0.002, 0.004, 0.005, 0.005}, 60},
        {{"the swap drawing for 1 to 9 ms", 0, 60, 0.002, 0.004, 0.001, 0.009}, 60},
        {{"the swap drawing for 4 to 12 ms, after loading", 0, 60, 0.002, 0.004, 0.004, 0.012, 200}, 60},
        {{"frames of 30 ms, slower than the display", 0, 60, 0.030, 0.030}, 1 / 0.0301},
        {{"frames of a steady 1 ms, the swap drawing for 1 ms, a server busy 5 to 9 ms with each", 0, 0,
          0.001, 0.0011, 0.001, 0.001, 30, 0, 0, 0, 0, 0.005, 0.009},
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.what);
        const Played p = Play(c.display, kAMinute);
        EXPECT_NEAR(p.hz, c.expectHz, c.expectHz * 0.01);
        // The first second too: frames are held from the first one on.
        EXPECT_LE(p.mostInASecond, static_cast<size_t>(c.expectHz * 1.05)) << p.said;
        EXPECT_LE(p.farthestAhead, 1.2);
        if (c.expectHz < 50) {
            EXPECT_EQ(p.said.rfind("behind the display", 0), 0u) << p.said;
            continue;
        }
        char rate[64];
        snprintf(rate, sizeof rate, "to the display's %.0f Hz", c.expectHz);
        EXPECT_EQ(p.said.rfind("held by the loop (the swap returned at once) ", 0), 0u) << p.said;
        EXPECT_NE(p.said.find(rate), std::string::npos) << p.said;
    }
}

// A machine so busy that the game waits for a processor up to milliseconds at every wake-up (a
// loaded build machine; a third of a period and more, where the returns still show the display's
// beat): a swap that waits is still found to wait, from several seeds, within the first seconds
// and over a longer run, and one that returns at once is still held.
TEST(FramePacing, OnABusyMachineTheSwapIsJudgedAsOnAQuietOne) {
    struct Row {
        Display display;
        std::vector<f64> busy;
        f64 returnLateMean = 0;
    };
    const Row waits[] = {
        {{"144 Hz, no rate reported", 144, 0}, {0.001, 0.0025}},
        {{"144 Hz, reported 60", 144, 60}, {0.001, 0.0025}},
        {{"60 Hz, reported 60", 60, 60}, {0.001, 0.0025, 0.004}},
        {{"60.05 Hz, reported 60", 60.05, 60}, {0.001, 0.0025, 0.004}},
        {{"240 Hz, no rate reported", 240, 0, 0.001, 0.002}, {0.0005, 0.001}},
        // A tenth of the returns a third of a period late or more, a few a whole period: no gap
        // keeps to the beat, but most returns lie close after their vblank.
        {{"144 Hz, no rate reported, returns late by 1 ms on average", 144, 0}, {0.001}, 0.001},
        {{"60.05 Hz, reported 60, returns late by 2 ms on average", 60.05, 60}, {0.001}, 0.002},
    };
    const Row atOnce[] = {
        {{"the swap drawing for 0.7 to 1.7 ms, frames of 0.1 to 0.5 ms, no rate reported", 0, 0, 0.0001,
          0.0005, 0.0007, 0.0017},
         {0.001, 0.0025, 0.004}},
        {{"the swap drawing for 1 to 9 ms, reported 60", 0, 60, 0.002, 0.004, 0.001, 0.009},
         {0.001, 0.0025, 0.004}},
    };
    const auto play = [](const Row& row, const auto& check) {
        for (const f64 busy : row.busy)
            for (const f64 seconds : {3.0, 20.0})
                for (u32 seed = 1; seed <= 6; seed++) {
                    Display d = row.display;
                    d.busy = busy;
                    d.returnLateMean = row.returnLateMean;
                    d.loadingFrames = 30;
                    SCOPED_TRACE(testing::Message() << d.what << ", busy " << busy * 1000 << " ms, "
                                                    << seconds << " s, seed " << seed);
                    check(Play(d, seconds, seed));
                }
    };
    for (const Row& row : waits)
        play(row, [&row](const Played& p) {
            EXPECT_EQ(p.said.find("held by the loop"), std::string::npos) << p.said;
            // Where it says the rate was measured, it was: 60.05 is not 60.
            if (const f64 hz = SaidHz(p.said); hz > 0) {
                EXPECT_NEAR(hz, row.display.realHz, row.display.realHz * 0.0005) << p.said;
            }
            // Only while it is judged over the first frames.
            EXPECT_LE(p.held, p.frames / 20) << p.said;
        });
    for (const Row& row : atOnce)
        play(row, [](const Played& p) {
            EXPECT_EQ(p.said.find("paced by the swap"), std::string::npos) << p.said;
            EXPECT_LE(p.mostInASecond, 63u) << p.said;
        });
}

// The display's rate is said to be measured only where it was, to 0.05 % (60.05 Hz is not 60),
// from any run: a short one on a busy machine, whose returns are woken up to 2.5 ms late, may say
// only "or so"; a long one whose returns now and then come so late that they pass for the next
// vblank's, or the one after several late in a row, or whose frames take two vblanks and three on
// a busy machine, is measured all the same.
TEST(FramePacing, TheRateIsSaidToBeMeasuredOnlyWhereItWasAtAnySeed) {
    struct Row {
        Display display;
        f64 seconds;
        bool measured;  // it must say it was measured
    };
    Display busy60{"60 Hz, reported 60, busy 2.5 ms", 60, 60};
    busy60.busy = 0.0025;
    busy60.loadingFrames = 30;
    Display busy60_05 = busy60;
    busy60_05.what = "60.05 Hz, reported 60, busy 2.5 ms", busy60_05.realHz = 60.05;
    const Row rows[] = {
        {busy60, 3, false},
        {busy60_05, 3, false},
        {{"144 Hz, frames of a steady 1 ms, one return in 8 up to 4 ms late, one frame in 30 stalled", 144, 0,
          0.001, 0.0011, 0, 0, 30, 0.0004, 8, 0.004, 30},
         60,
         true},
        {{"60 Hz, one return in 10 up to 15 ms late (some pass for the next vblank's)", 60, 60, 0.002, 0.004,
          0, 0, 30, 0.0001, 10, 0.015},
         60,
         true},
        // Frames that take two vblanks and three: their beat is skewed, as one that began late takes
        // three and one that began early two.
        {{"144 Hz, reported 144, frames of 13 to 15 ms, returns up to 3 ms late", 144, 144, 0.013, 0.015, 0,
          0, 0, 0.003},
         60,
         true},
    };
    for (const Row& row : rows)
        for (u32 seed = 1; seed <= 32; seed++) {
            SCOPED_TRACE(testing::Message()
                         << row.display.what << ", " << row.seconds << " s, seed " << seed);
            const Played p = Play(row.display, row.seconds, seed);
            if (const f64 hz = SaidHz(p.said); hz > 0 || row.measured) {
                EXPECT_NEAR(hz, row.display.realHz, row.display.realHz * 0.0005) << p.said;
            }
        }
}

// On a machine that wakes the game up to a few milliseconds late, whatever the seed: a swap that
// returns at once, whose own time the wake-ups spread about as far as the held frames' begins
// moved, does not pass for one that waits, even for a moment (the frames then come unheld), nor
// does it where the frames are mostly too slow to be held (software rendering in a large window);
// and a 240 Hz swap that waits, its frames held to 60 Hz until then, returning at one vblank or
// the next as their presents begin before or after it, does not pass for one that returns at once.
TEST(FramePacing, OnABusyMachineTheSwapIsJudgedRightAtAnySeed) {
    struct Row {
        Display display;
        f64 seconds;
    };
    Display xvfb{"the swap drawing for 0.7 to 1.7 ms, frames of 0.1 to 0.5 ms, no rate reported, busy 4 ms",
                 0,
                 0,
                 0.0001,
                 0.0005,
                 0.0007,
                 0.0017};
    xvfb.busy = 0.004;
    Display slow{"the swap drawing for 0.7 to 1.7 ms, frames of 13 to 16 ms, reported 60, busy 4 ms",
                 0,
                 60,
                 0.013,
                 0.016,
                 0.0007,
                 0.0017};
    slow.busy = 0.004;
    Display fast{"240 Hz, no rate reported, busy 1 ms", 240, 0, 0.001, 0.002};
    fast.busy = 0.001;
    for (const Row& row : {Row{xvfb, 20}, Row{slow, 20}, Row{fast, 3}})
        for (u32 seed = 1; seed <= 48; seed++) {
            SCOPED_TRACE(testing::Message()
                         << row.display.what << ", " << row.seconds << " s, seed " << seed);
            Display d = row.display;
            d.loadingFrames = 30;
            const Played p = Play(d, row.seconds, seed);
            if (d.realHz > 0) {
                EXPECT_EQ(p.said.find("held by the loop"), std::string::npos) << p.said;
                EXPECT_LE(p.held, p.frames / 20) << p.said;
            } else {
                EXPECT_EQ(p.said.find("paced by the swap"), std::string::npos) << p.said;
                EXPECT_LE(p.mostInASecond, 63u) << p.said;
            }
        }
}

// Frames that take two vblanks or more each: the swap still paces them, nothing is held, and
// --stats says they are behind the display, and names the display's rate (where the system tells
// one, a whole part of it is no display's own beat).
TEST(FramePacing, FramesThatTakeTwoVblanksOrMoreAreBehindTheDisplay) {
    const Display displays[] = {
        {"144 Hz, reported 144, frames of 13 to 15 ms", 144, 144, 0.013, 0.015},
        {"144 Hz, no rate reported, frames of 13 to 15 ms", 144, 0, 0.013, 0.015},
        {"144 Hz, reported 144, frames of 12.5 to 13.5 ms (two vblanks each)", 144, 144, 0.0125, 0.0135},
        {"144 Hz, reported 144, frames of 13 to 15 ms, returns up to 3 ms late", 144, 144, 0.013, 0.015, 0, 0,
         0, 0.003},
        {"60 Hz, reported 60, frames of 20 to 40 ms, returns up to 3 ms late", 60, 60, 0.020, 0.040, 0, 0, 0,
         0.003},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.what);
        const Played p = Play(d, kAMinute);
        EXPECT_EQ(p.held, 0u);
        EXPECT_EQ(p.said.rfind("behind the display", 0), 0u) << p.said;
        EXPECT_NEAR(SaidHz(p.said), d.realHz, d.realHz * 0.0005) << p.said;
    }
}

// A compositor whose swap waits for its repaints, which keep to no steady rate: the swap paces the
// frames at the compositor's pace (nothing is held), and --stats says so.
TEST(FramePacing, ACompositorThatKeepsToNoSteadyRatePacesTheFramesAtItsOwn) {
    const Display displays[] = {
        {"repaints 18 to 21 ms apart, 60 Hz reported", 0, 60, 0.002, 0.004, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0.018, 0.021},
        {"repaints 18 to 21 ms apart, no rate reported, frames of 1 to 6 ms", 0, 0, 0.001, 0.006, 0, 0, 0, 0,
         0, 0, 0, 0, 0, 0, 0.018, 0.021},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.what);
        const Played p = Play(d, kAMinute);
        EXPECT_EQ(p.held, 0u);
        EXPECT_NEAR(p.hz, 2 / (d.repaintLow + d.repaintHigh), 0.5);
        EXPECT_EQ(p.said.rfind("paced by the swap, which waits for the display, ", 0), 0u) << p.said;
    }
}

// The window goes to another display: the rate is the new one's, and the swap is judged afresh.
TEST(FramePacing, AnotherDisplaysRateCountsOnceTheWindowMovesThere) {
    FramePacing pacing(60);
    f64 now = 0;
    pacing.Start(now);
    for (int i = 0; i < 600; i++)
        now = std::max(now + 0.003, pacing.TurnEnded(now + 0.003, true)) + 0.0001;
    EXPECT_NEAR(pacing.Period(), 1.0 / 60, 1e-12);
    pacing.SetReportedHz(144);
    for (int i = 0; i < 600; i++)
        now = std::max(now + 0.003, pacing.TurnEnded(now + 0.003, true)) + 0.0001;
    EXPECT_NEAR(pacing.Period(), 1.0 / 144, 1e-12);
    pacing.SetReportedHz(0);
    EXPECT_NEAR(pacing.Period(), 1.0 / 60, 1e-12);
}

// After any run, a paused turn is due within a period, and a stall (the machine busy for a
// second) is not made up for with a burst of frames.
TEST(FramePacing, NoLeadBuildsUpAndNoBurstFollowsAStall) {
    for (f64 realHz : {0.0, 60.0}) {
        SCOPED_TRACE(realHz > 0 ? "vertical sync" : "no vertical sync");
        FramePacing pacing(60);
        f64 now = 1000;
        pacing.Start(now);
        for (int i = 0; i < 60 * 60; i++) {
            const f64 began = now + 0.0001;
            const f64 returned = realHz > 0 ? std::ceil(began * realHz) / realHz : began;
            pacing.Presented(began, returned);
            now = std::max(returned, pacing.TurnEnded(returned, true)) + 0.0001;
        }
        now += 0.5;
        for (int i = 0; i < 100; i++) {
            const f64 due = pacing.TurnEnded(now, false);
            ASSERT_LE(due - now, pacing.Period() + 1e-9);
            now = std::max(now, due);
        }
        pacing.Restart(now);
        now += 1.0;  // a stall
        int atOnce = 0;
        for (int i = 0; i < 10; i++) {
            const f64 began = now + 0.0001;
            const f64 returned = realHz > 0 ? std::ceil(began * realHz) / realHz : began;
            pacing.Presented(began, returned);
            const f64 due = pacing.TurnEnded(returned, true);
            atOnce += realHz <= 0 && due <= returned;
            now = std::max(returned, due);
        }
        EXPECT_LE(atOnce, 2) << "frames drawn back to back after a stall";
    }
}

}  // namespace
