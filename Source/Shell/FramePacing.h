// When the next frame is due: the one place the frame loop asks. Frames are held to the
// display's refresh rate. Where the swap waits for the display, frames come at its rate by
// themselves and nothing is held here; where the swap returns at once (no vertical sync, an
// offscreen surface), a frame that comes early is held until one period after the last one was
// due, so that the rate keeps to the display's without drifting. A turn late by more than a
// period starts the count afresh (nothing is made up in a burst): the next turn is never due much
// more than a period ahead, so no wait, a paused one included, lasts longer than that.
#pragma once

#include "Tessam/Types.h"

class FramePacing {
public:
    // hz: the display's refresh rate; 0 when the system does not say (60 then).
    explicit FramePacing(i32 hz = 0);

    f64 Hz() const { return m_hz; }
    f64 Period() const { return 1.0 / m_hz; }

    // The count starts at `now`.
    void Start(f64 now);
    // A turn of the loop ended at `now`, having drawn a frame or not (paused). Returns when the
    // next turn is to start: `now` or earlier for at once. A drawn frame that comes nearly on time
    // is not held (the swap that waits for the display gives that).
    f64 TurnEnded(f64 now, bool drawn);
    // A wait ended early (the game resumed): the next turn starts now, and the count from it.
    void Restart(f64 now) { m_due = now; }

    // Drawn frames, those of them that came early and were held, and those that came late.
    u64 DrawnFrames() const { return m_drawn; }
    u64 HeldFrames() const { return m_held; }
    u64 LateFrames() const { return m_late; }
    // Whether the loop held the frames: of those not late, more than a few came early, which a
    // swap that waits for the display never lets them.
    bool LoopHeld() const { return m_held * 4 > m_drawn - m_late; }

private:
    f64 m_hz;
    f64 m_due = 0;  // when the turn that is running was due
    u64 m_drawn = 0;
    u64 m_held = 0;
    u64 m_late = 0;
};
