// Holds for the end-to-end tests of stops and window changes. Each is turned on by an environment
// variable in one exact form that names its bound, "<seconds>s" with a whole number of seconds
// from 1 to 600 (say "300s"); any other value, "0" and "1" included, leaves it off. Every hold
// ends by itself once its bound has passed, saying so on stderr, and the game then goes on as
// without it: no setting of the environment makes the game wait for ever.
//
// SKARVO_HOLD_LOADING=<n>s holds the loading thread before its first resource until the loading
// is cancelled (a slow load, made certain). SKARVO_HOLD_ALERTS=<n>s makes the alerts of a headless
// run wait for a press that does not come (a message box nobody answers); a stop request ends the
// wait as it closes a box on screen, and at the stop or the bound the alert is answered as a
// headless alert always is (its text on stderr, its cancel button).
// SKARVO_HOLD_FOR_STOP=<n>s holds the start-up before the save is read until a stop request comes
// (StopRequests). SKARVO_HOLD_FOR_RESIZE=<n>s@<frame>[,<frame>...] (frames counted as a touch
// script counts them, nothing else in the value) holds the frame loop at the start of each frame
// named until the window changes size or comes back from being minimised, so that a test changes
// the window from outside at a known moment; each frame's hold has the bound.
//
// Each writes a line on stderr when it starts holding (the sign a test waits for, never a sleep)
// and "skarvo: test hold ended by itself after <n> s: ..." when its bound passes. A test gives a
// bound far longer than its signal can take on a loaded machine (minutes), and one of a few
// seconds where it proves that the hold ends by itself.
#pragma once

#include <chrono>

// The longest bound a hold takes.
constexpr int kTestHoldLongestSeconds = 600;

// The bound of the hold named by the environment variable: its value in the exact form
// "<seconds>s"; zero (the hold is off) for any other value or none.
std::chrono::seconds TestHolds_Bound(const char* name);

// Says on stderr that a hold of the given bound ended by itself, and what the game does now.
void TestHolds_SayEnded(std::chrono::seconds bound, const char* what);

// In main, before the game starts.
void TestHolds_Install();
// Whether the frame loop holds for a change of the window before this frame.
bool TestHolds_ResizeAt(unsigned frame);
// The bound of each hold for a change of the window.
std::chrono::seconds TestHolds_ResizeBound();
