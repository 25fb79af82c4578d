// When the next frame is due: the one place the frame loop asks. Frames keep to the display's
// refresh rate, and whether the swap waits for the display (vertical sync) is measured, never
// assumed: the loop tells when each drawn frame's present began and when it returned.
//
// Where the swap waits, its wait takes up whatever a frame's own work leaves of the display's
// period, so its returns keep to the display's beat however the work varies. Then the swap paces
// the frames and nothing is held here: a frame held to a rate of the loop's own would miss its
// vblank wherever the display runs a little faster than the whole number it reports, or at
// another rate altogether (the window moved to another screen). The display's real rate is
// measured from the spacing of the swap's returns.
//
// Where the swap returns at once (no vertical sync, Xvfb, an offscreen surface), a frame that
// comes early is held until one period of the rate the system reports after the last one was due,
// so that the rate keeps to it without drifting; a rate that makes no sense (nothing, 0, 1000)
// counts as 60 Hz. A turn late by more than a period starts the count afresh (nothing is made up
// in a burst): the next turn is never due much more than a period ahead, so no wait, a paused one
// included, lasts longer than that.
#pragma once

#include "Tessam/Types.h"

#include <array>
#include <string>

class FramePacing {
public:
    // reportedHz: the display's refresh rate as the system tells it; 0 when it does not say.
    explicit FramePacing(i32 reportedHz = 0);

    // The window went to another display (or the system tells another rate): what was measured of
    // the old one counts no more.
    void SetReportedHz(i32 hz);
    // The reported rate as the loop holds frames to it: 24 to 500 Hz, else 60.
    f64 ReportedHz() const { return m_reportedHz; }
    // The period the frames keep to: the display's as measured where the swap waits for it, else
    // the reported rate's.
    f64 Period() const;
    f64 Hz() const { return 1.0 / Period(); }

    // The count starts at `now`.
    void Start(f64 now);
    // The present of the frame being drawn (the swap, and whatever waits for it) began at `began`
    // and returned at `returned`.
    void Presented(f64 began, f64 returned);
    // A turn of the loop ended at `now`, having drawn a frame or not (paused). Returns when the
    // next turn is to start: `now` or earlier for at once. A drawn frame whose swap waits for the
    // display, or that comes nearly on time, is not held.
    f64 TurnEnded(f64 now, bool drawn);
    // A wait ended early (the game resumed): the next turn starts now, and the count from it.
    void Restart(f64 now);

    // Whether the swap was measured to wait for the display.
    bool SwapWaits() const { return m_verdict == Verdict::SwapWaits; }
    // Drawn frames; those of them that came early and were held; those that came late (a vblank
    // missed, or due more than an eighth of a period before).
    u64 DrawnFrames() const { return m_drawn; }
    u64 HeldFrames() const { return m_held; }
    u64 LateFrames() const { return m_late; }
    // What paced the frames of the run, at what rate, and how many were held or late (--stats).
    std::string Describe() const;

private:
    // One drawn frame after another: the time from the last one's return to this one's present
    // (the frame's own work, and a hold before it), the present's own time, and the time from
    // return to return.
    struct Sample {
        f64 before = 0, present = 0, gap = 0;
    };
    enum class Verdict { Unknown, SwapWaits, ReturnsAtOnce };
    static constexpr size_t kSamples = 32;

    // A swap's return on the display's beat: when, and how many vblanks after the first of the run.
    struct Mark {
        f64 at = 0;
        u64 tick = 0;
    };
    static constexpr size_t kMarks = 256;
    static constexpr size_t kMarksABlock = 16;

    void Measure(const Sample& s, f64 returned);
    void MarkReturn(f64 returned);
    f64 MeasuredPeriod() const;
    f64 Schedule(f64 now, bool drawn);

    i32 m_systemHz;    // as told
    f64 m_reportedHz;  // made sane
    f64 m_due = 0;     // when the turn that is running was due (frames held to the reported rate)
    Verdict m_verdict = Verdict::Unknown;
    // How many more of the last frames pointed to the other verdict than to it; until the first
    // verdict, how many in a row pointed to m_pointed.
    u32 m_against = 0;
    Verdict m_pointed = Verdict::Unknown;
    std::array<Sample, kSamples> m_samples{};
    size_t m_sampleCount = 0, m_nextSample = 0;
    f64 m_beat = 0;  // the beat of the swap's returns, last measured where it waits (0: never)
    // The display's period over a long run, from the returns that came on its beat (the last
    // kMarks of them): the line through them, as `m_origin + tick * m_period` (0: not yet).
    std::array<Mark, kMarks> m_marks{};
    size_t m_markCount = 0, m_nextMark = 0;
    f64 m_period = 0, m_origin = 0;
    f64 m_markUnit = 0;  // the period the marks' vblanks are counted in
    u32 m_beatOff = 0;   // frames in a row whose beat was far from m_period
    u32 m_offBeat = 0;   // returns in a row, where the swap waits, on no beat of a display
    // This turn's present (only one counts: a turn that presented more redrew under a box).
    f64 m_began = 0, m_returned = 0;
    u32 m_presents = 0;
    f64 m_lastReturned = 0;     // the last drawn frame's return, or when the count started again
    bool m_afterFrame = false;  // the turn before drew a frame whose return is m_lastReturned
    u64 m_drawn = 0;
    u64 m_swapPaced = 0;  // drawn frames the swap paced (nothing held them here)
    u64 m_held = 0;
    u64 m_late = 0;
};
