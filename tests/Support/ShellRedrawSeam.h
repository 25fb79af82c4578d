// The shell's redraw of a game that draws no frames of its own (the picture under a message box),
// as the shell's tests reach it: defined in Shell/ShellApp.cpp, which declares it for no one else.
#pragma once

#include <functional>

// Runs `redraw`; false when the engine's error stopped it (such a game may not draw again). Any
// other exception goes on up.
bool ShellApp_Redraw(const std::function<void()>& redraw);
