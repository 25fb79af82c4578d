// The message box's program (AlertMain.cpp) keeps its box centred on the game's window. SDL places
// the box once, as it opens, and no window manager moves a dialog with the window it belongs to: a
// process of its own watches the game's window on a display connection of its own and moves the
// box whenever the game's window has a new place or size (and once as the box comes up). Xlib.
#pragma once

#include <X11/X.h>
#include <sys/types.h>

// The property of the box that names the window it is kept centred on: the sign, for those who look
// at the box from outside (the tests), that it has been placed there.
constexpr char kAlertCentredOn[] = "_SKARVO_CENTRED_ON";

// Starts the watch of the box that belongs to `owner` in a process of its own (in the caller's
// group, so it ends with it); its id, or -1. To be called before SDL starts: the watch shares
// nothing with the box's display connection.
pid_t StartKeepingCentred(Window owner);
// Ends the watch started above and waits for it (nothing for -1).
void StopKeepingCentred(pid_t watch);
