// When the next frame is due: the one place the frame loop asks. The loop tells when each drawn
// frame's present began and when it returned; whether the swap waits for the display (vertical
// sync) is measured from that, never assumed.
//
// Until the swap is shown to wait, a frame that comes early is held: it is due one period of the
// rate the system reports after the last one was due, so that the rate keeps to it without
// drifting (a rate no display has, below 24 Hz or from 1000 Hz up, counts as 60 Hz). A turn late
// by more than a period starts the count afresh: nothing is made up in a burst, and no wait, a
// paused one included, lasts much longer than a period.
//
// A swap that waits returns at the display's next vblank however early or late the frame's work
// let its present begin; one that returns at once returns a little after it began, whatever held
// the frame before. So, over the last frames, the swap waits where its returns keep to a beat
// and do not follow when its presents began (every other held frame is held a little longer, so
// that they begin at different times). Then nothing is held: the swap paces the frames, at the
// display's real rate, which may differ from the one the system tells (a display a little faster
// than the whole number it reports, the window moved to another screen), and frames that took two
// vblanks or more are behind it; until frames whose returns follow their begins, or that come
// faster than such a swap lets them, show that it waits no more.
//
// Apart from that, for --stats and the period frames count as late in, the display's rate is
// measured precisely over a long run from the swap's returns on its beat (DisplayClock).
#pragma once

#include "Shell/DisplayClock.h"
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
    // The display's period: where the swap waits, as measured over the run, or where it was not
    // measured closely, from the beat of the last returns (the reported rate's where that beat is
    // about a whole number of its periods); else the reported rate's.
    f64 Period() const;

    // The count starts at `now`.
    void Start(f64 now);
    // The present of the frame being drawn (the swap, and whatever waits for it) began at `began`
    // and returned at `returned`.
    void Presented(f64 began, f64 returned);
    // A turn of the loop ended at `now`, having drawn a frame or not (paused). Returns when the
    // next turn is to start: `now` or earlier for at once.
    f64 TurnEnded(f64 now, bool drawn);
    // A wait ended early (the game resumed): the next turn starts now, and the count from it.
    void Restart(f64 now);

    // What paced the frames of the run, at what rate, and how many were held or late (--stats).
    std::string Describe() const;

private:
    // A drawn frame after another: how much later than the last one's its present began, and
    // returned.
    struct Step {
        f64 began = 0, returned = 0;
        f64 at = 0;         // when it returned
        f64 took = 0;       // its present, from its begin to its return
        bool held = false;  // the loop held the frame (probing it)
    };
    static constexpr size_t kSteps = 32;
    enum class Verdict { Unknown, SwapWaits, ReturnsAtOnce };

    void Judge(const Step& step, f64 returned);
    // The beat the last steps' returns keep to, or gather on (0: none). `nearlyAll`: nearly all
    // of the gaps kept to it closely.
    f64 StepsBeat(const f64* gaps, bool& nearlyAll);
    // What the last steps point to on that beat: a swap that waits (1), one that returns at once
    // (-1), or neither (0). `steady`: the returns moved little on the beat.
    i32 Points(const f64* gaps, f64 beat, bool& steady) const;
    f64 ToldPeriods(f64 beat, f64 within) const;
    // The display's period from one measured closely over the run (0: not measured).
    f64 DisplayPeriod(f64 beat) const;
    // The display's period from the last frames' beat (0: none yet).
    f64 BeatsPeriod() const;
    f64 Schedule(f64 now, bool drawn);

    i32 m_systemHz;           // as told
    f64 m_reportedHz;         // made sane
    f64 m_due = 0;            // when the turn that is running was due (frames held to the reported rate)
    bool m_probing = false;   // this held frame is held a little longer
    bool m_heldLast = false;  // the loop held the frame being drawn
    Verdict m_verdict = Verdict::Unknown;
    // Up one for each frame whose last steps point to a swap that waits, down one for each that
    // points to one that returns at once, between -kSure and kSure, where the verdict is given.
    i32 m_lean = 0;
    std::array<Step, kSteps> m_steps{};
    size_t m_stepCount = 0, m_nextStep = 0;
    f64 m_beat = 0;        // of the swap's returns, last measured where it waits (0: never)
    f64 m_gathered = 0;    // the beat the returns last gathered on where the gaps kept to none
    u32 m_unsearched = 0;  // frames since that beat was last looked for
    DisplayClock m_clock;
    // This turn's present (only one counts: a turn that presented more redrew under a box).
    f64 m_began = 0, m_returned = 0;
    u32 m_presents = 0;
    f64 m_lastBegan = 0, m_lastReturned = 0;  // the last drawn frame's present
    bool m_afterFrame = false;                // the turn before drew a frame
    u64 m_drawn = 0;
    u64 m_swapPaced = 0;  // drawn frames the swap paced (nothing held them here)
    u64 m_held = 0;
    u64 m_late = 0;  // a vblank missed, or due more than an eighth of a period before
};
