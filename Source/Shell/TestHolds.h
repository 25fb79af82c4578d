// Holds for the end-to-end tests of stops, each turned on by an environment variable and off
// by default. SKARVO_HOLD_LOADING=1 holds the loading thread before its first resource until
// the loading is cancelled (a slow load, made certain). SKARVO_HOLD_ALERTS=1 makes the alerts
// of a headless run wait for a press that never comes (a message box nobody answers). Each
// writes a line on stderr when it starts holding: the sign a test waits for.
// SKARVO_HOLD_FOR_RESIZE=<frame>[,<frame>...] (frames counted as a touch script counts them)
// holds the frame loop at the start of each frame named until the window changes size or comes
// back from being minimised, so that a test changes the window from outside at a known moment.
#pragma once

// In main, before the game starts.
void TestHolds_Install();
// Whether the frame loop holds for a change of the window before this frame.
bool TestHolds_ResizeAt(unsigned frame);
