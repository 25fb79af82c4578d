// The program's command line: what a player, a script or a test asks of a run.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Types.h"

struct ShellOptions {
    i64 frames = -1;  // quit after this many frames; -1: run until closed
    CString<char> tapsPath;
    CString<char> screenshotPath;
    bool hasSeed = false;
    u32 seed = 0;
    bool fixedStep = false;
    bool headless = false;
    bool stats = false;
    i32 windowWidth = 0;  // --window WxH; 0: the game's own 640 x 960
    i32 windowHeight = 0;
    bool bareContext = false;  // only make the context, draw one frame, print its figures
};

enum class ShellParse { Run, Help, Error };

// Reads argv (without --data-dir, which the data folder takes first). Relative
// file names are fixed against the starting directory. On Error, *error says
// what was wrong in one line.
ShellParse ShellOptions_Parse(int argc, char** argv, ShellOptions* options, CString<char>* error);

// The --help text.
const char* ShellOptions_Usage();
