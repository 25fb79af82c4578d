// Holds for the end-to-end tests of stops, each turned on by an environment variable set to 1
// (any other value, 0 included, leaves it off). SKARVO_HOLD_LOADING=1 holds the loading thread
// before its first resource until the loading is cancelled (a slow load, made certain).
// SKARVO_HOLD_ALERTS=1 makes the alerts of a headless run wait for a press that never comes (a
// message box nobody answers). SKARVO_HOLD_FOR_STOP=1 holds the start-up before the save is read
// (StopRequests). Each writes a line on stderr when it starts holding: the sign a test waits for.
// SKARVO_HOLD_FOR_RESIZE=<frame>[,<frame>...] (frames counted as a touch script counts them, and
// nothing else in the value) holds the frame loop at the start of each frame named until the
// window changes size or comes back from being minimised, so that a test changes the window from
// outside at a known moment.
#pragma once

// Whether the hold named by the environment variable is on: its value is exactly "1".
bool TestHolds_IsOn(const char* name);

// In main, before the game starts.
void TestHolds_Install();
// Whether the frame loop holds for a change of the window before this frame.
bool TestHolds_ResizeAt(unsigned frame);
