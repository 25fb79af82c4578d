// Any bytes as a touch script, through the loader the program uses. What it accepts must be
// what the format promises: events in frame order, positions on the screen, fingers 0 to 9
// that go down before they move or lift, and every event handed out once, frame by frame.
#include "../FuzzSupport.h"
#include "Tessam/Shell/TapScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    static const std::string path = FuzzScratchPath("script.taps");
    if (!FuzzWriteFile(path, data, size))
        return 0;

    TapScript script;
    CString<char> error;
    bool ok = script.Load(path.c_str(), &error);
    unlink(path.c_str());
    if (!ok) {
        FuzzCheck(error.GetLength() > 0);
        FuzzCheck(script.GetEvents().GetCount() == 0);
        return 0;
    }

    const Array<TapEvent>& events = script.GetEvents();
    bool down[TapScript::kMaxFingers] = {};
    for (i32 i = 0; i < events.GetCount(); i++) {
        const TapEvent& e = events[i];
        FuzzCheck(e.frame <= TapScript::kMaxFrame);
        FuzzCheck(i == 0 || events[i - 1].frame <= e.frame);
        FuzzCheck(e.x >= 0 && e.x <= 1 && e.y >= 0 && e.y <= 1);
        FuzzCheck(e.finger >= 0 && e.finger < TapScript::kMaxFingers);
        FuzzCheck(e.line >= 1);
        if (e.action == TapAction::Down) {
            FuzzCheck(!down[e.finger]);
            down[e.finger] = true;
        } else if (e.action == TapAction::Move || e.action == TapAction::Up ||
                   e.action == TapAction::Cancel) {
            FuzzCheck(down[e.finger]);
            down[e.finger] = e.action == TapAction::Move;
        }
    }

    // Asked for every frame that has events, the script hands each one out exactly once.
    Array<TapEvent> frame;
    i32 taken = 0;
    for (i32 i = 0; i < events.GetCount(); i++) {
        if (i > 0 && events[i - 1].frame == events[i].frame)
            continue;
        i32 n = script.TakeFrame(events[i].frame, frame);
        FuzzCheck(n > 0 && n == frame.GetCount());
        for (i32 k = 0; k < n; k++)
            FuzzCheck(frame[k].frame == events[i].frame && frame[k].line == events[i + k].line);
        taken += n;
    }
    FuzzCheck(taken == events.GetCount() && script.IsDone());
    return 0;
}
