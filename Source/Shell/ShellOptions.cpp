// Command-line flags of the program.
#include "Shell/ShellOptions.h"

#include "Tessam/Shell/TapScript.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Printed as is by ShellOptions_Usage. ShellOptions_Parse never reads this text, so a flag added
// or changed in one of them has to be changed in the other by hand.
const char kUsage[] =
    "Usage: skarvo [options]\n"
    "A skater rides a U-shaped ramp; tap (click, or touch) to time take-offs, tricks and landings.\n"
    "\n"
    "Options:\n"
    "  --frames N         quit (saving) after N frames\n"
    "  --taps FILE        play the touches of a touch script (see tests/Shell/*.taps)\n"
    "  --screenshot FILE  write the last frame drawn as a PNG picture on exit\n"
    "  --data-dir DIR     keep the save file and everything else the game writes in DIR\n"
    "  --seed N           seed the game's random numbers with N (0 to 4294967295)\n"
    "  --fixed-step       every frame advances the game clock by exactly 1/60 s, and the\n"
    "                     wall clock starts at 2026-01-01 00:00 UTC: a run repeats exactly\n"
    "  --headless         no window: draw offscreen (also the case with no display)\n"
    "  --window WxH       a window of W x H pixels (64 to 4096 each) instead of 640 x 960\n"
    "  --stats            print how the frames were paced and their rate (pauses left out), ms\n"
    "                     per frame, peak memory beside the peak of a bare context, the times to\n"
    "                     the first frame, to loading done and to the first menu frame, and the\n"
    "                     engine's 2,000-quad floor\n"
    "  --bare-context     only make the game's context, draw one empty frame, print the time\n"
    "                     and the peak memory that took, and quit (the baseline of --stats)\n"
    "  --help             show this text\n"
    "\n"
    "Touch script lines: <frame> <down|move|up|cancel|tap> <x> <y> [finger <n>], with x and y\n"
    "as fractions of the screen, or <frame> <pause|resume|quit>; '#' starts a comment.\n";

// The value of "--name V" or "--name=V"; advances *i past it.
bool TakeValue(int argc, char** argv, int* i, const char* name, const char** value) {
    // Both spellings fill *value. For "--seed=7" it points at "7" and *i stays put. For "--seed
    // 7", *i moves to the next argument and *value points at it.
    const char* a = argv[*i];
    size_t n = strlen(name);
    if (strncmp(a, name, n) != 0)
        return false;
    if (a[n] == '=') {
        *value = a + n + 1;
        return true;
    }
    // A longer option sharing the prefix, such as "--framesX", is not this one, so the caller's
    // next test gets to look at it.
    if (a[n] != 0)
        return false;
    *value = *i + 1 < argc ? argv[++*i] : nullptr;
    return true;
}

CString<char> AbsolutePath(const char* path) {
    CString<char> out;
    // Only names not starting with '/' are joined to the working directory: "out/a.png" run from
    // /tmp becomes "/tmp/out/a.png". If getcwd fails, for instance on a directory path longer than
    // the buffer, the name stays relative.
    if (path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) {
            out = cwd;
            out.Append("/");
        }
    }
    out.Append(path);
    return out;
}

}  // namespace

const char* ShellOptions_Usage() {
    return kUsage;
}

// Options are reset first, then arguments are read left to right and the first bad one ends the
// parse. So "--bogus --help" gives Error, while "--help --bogus" gives Help. A repeated option
// keeps its last value.
ShellParse ShellOptions_Parse(int argc, char** argv, ShellOptions* options, CString<char>* error) {
    *options = ShellOptions();
    // error may be null. A null what prints as empty, which is how the two file-name messages fill
    // their %s with nothing.
    auto fail = [error](const char* format, const char* what) {
        if (error)
            error->Format(format, what ? what : "");
        return ShellParse::Error;
    };
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* value = nullptr;
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0)
            return ShellParse::Help;
        if (strcmp(a, "--fixed-step") == 0) {
            options->fixedStep = true;
        } else if (strcmp(a, "--headless") == 0) {
            options->headless = true;
        } else if (strcmp(a, "--stats") == 0) {
            options->stats = true;
        } else if (strcmp(a, "--bare-context") == 0) {
            options->bareContext = true;
        } else if (TakeValue(argc, argv, &i, "--frames", &value)) {
            u64 n = 0;
            // Zero is refused separately, so the accepted range is 1 to the bound passed.
            if (!ParseDecimal(value, 1000000000ull, &n) || n == 0)
                return fail("--frames needs a number of frames from 1 to 1000000000, not '%s'", value);
            options->frames = static_cast<i64>(n);
        } else if (TakeValue(argc, argv, &i, "--seed", &value)) {
            u64 n = 0;
            if (!ParseDecimal(value, 0xFFFFFFFFull, &n))
                return fail("--seed needs a number from 0 to 4294967295, not '%s'", value);
            options->hasSeed = true;
            options->seed = static_cast<u32>(n);
        } else if (TakeValue(argc, argv, &i, "--window", &value)) {
            // The size is split at the first 'x': "800x600" gives w 800 and h 600. A missing 'x',
            // a part past the 4096 bound or a side under 64 all give the same error.
            const char* x = value ? strchr(value, 'x') : nullptr;
            u64 w = 0, h = 0;
            if (!x ||
                !ParseDecimal(CString<char>(value, static_cast<i32>(x - value)).GetBuffer(), 4096, &w) ||
                !ParseDecimal(x + 1, 4096, &h) || w < 64 || h < 64)
                return fail("--window needs a size WxH of 64 to 4096 pixels each, not '%s'", value);
            options->windowWidth = static_cast<i32>(w);
            options->windowHeight = static_cast<i32>(h);
        } else if (TakeValue(argc, argv, &i, "--taps", &value)) {
            // The value is null when --taps ends the command line, and empty for "--taps=".
            if (!value || !value[0])
                return fail("--taps needs a file name%s", nullptr);
            options->tapsPath = AbsolutePath(value);
        } else if (TakeValue(argc, argv, &i, "--screenshot", &value)) {
            if (!value || !value[0])
                return fail("--screenshot needs a file name%s", nullptr);
            options->screenshotPath = AbsolutePath(value);
            // Found now rather than after the whole run: a name that is a folder, and the folder
            // the picture goes into.
            const char* path = options->screenshotPath.GetBuffer();
            // After AbsolutePath a slash is normally present. A trailing one, as in "shots/",
            // names a folder even if that folder does not exist yet.
            const char* slash = strrchr(path, '/');
            struct stat st;
            if ((slash && slash[1] == 0) || (stat(path, &st) == 0 && S_ISDIR(st.st_mode)))
                return fail("--screenshot: %s is a folder; name the picture's file", value);
            // The folder is everything before the last slash, so for "/tmp/run/a.png" /tmp/run
            // must be a directory. For "/a.png" the folder is empty and is not checked. The
            // picture's file itself need not exist yet.
            const CString<char> folder(path, slash ? static_cast<i32>(slash - path) : 0);
            if (!folder.IsEmpty() && (stat(folder.GetBuffer(), &st) != 0 || !S_ISDIR(st.st_mode)))
                return fail("--screenshot: no folder %s to write the picture into", folder.GetBuffer());
        } else {
            // Anything else is an error, including bare words and single-dash flags other than -h.
            return fail("unknown option '%s' (try --help)", a);
        }
    }
    return ShellParse::Run;
}
