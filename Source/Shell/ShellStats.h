// Figures of one run for --stats: frames per second and ms per frame, peak
// memory beside the peak of a program that only makes the same context (the
// game's own memory is the difference), the time from launch to the first frame
// beside that program's time to its one empty frame, the times to the end of the
// loading, to the first frame of the main menu and until every entry of the pack is
// proved, and the engine's floor measured in the same process: a frame of 2,000
// textured, alpha-blended quads drawn through the renderer.
#pragma once

#include "Tessam/Types.h"

#include <chrono>
#include <string>

class GameLayer;
namespace plat {
struct WindowConfig;
}

class ShellStats {
public:
    ShellStats();

    // A frame was drawn; workSeconds: the time the frame itself took (update,
    // drawing, present), without the pacing around it.
    void FrameDrawn(f64 workSeconds);
    // A turn drew nothing (the game is paused): the time to the next frame drawn is no frame's.
    void NotDrawn() { m_gap = true; }
    // Call once a frame after drawing; notes the end of the loading and the first frame of
    // the main menu.
    void CheckMenu(GameLayer* game, u32 frame);
    bool HasMenuFrame() const { return m_menuSeconds >= 0; }

    // Measures the quad floor on the current context at the given size and
    // prints every figure to stdout; `pacing` says what held the frames to their rate. A game
    // asked to end (a stop, its window closed) ends at once: the floor, seconds of drawing, is
    // left out.
    void Report(i32 width, i32 height, const std::string& pacing, bool askedToEnd);

    // Peak resident memory of the process in bytes.
    static u64 PeakRss();
    // --stats, before the game starts: this program run a few times with --bare-context in the
    // same window as `window` (the baseline of the game's memory and of its launch; the medians
    // are kept), then the game's launch is counted from here, so that both meet the machine as it
    // is at this moment.
    void MeasureBareContext(const plat::WindowConfig& window);
    // --bare-context: makes the game's context and window, draws one cleared frame, prints
    // the time that took and the peak memory ("bare context: ...") and returns an exit code.
    int RunBareContext(const plat::WindowConfig& config);
    // Milliseconds per frame of 2,000 quads (best of a few rounds), or < 0.
    static f64 QuadFloorMs(i32 width, i32 height);

private:
    // What one run with --bare-context reported.
    struct BareContext {
        u64 peakRss = 0;             // bytes; 0 when it did not run
        f64 firstFrameSeconds = -1;  // from its launch to its empty frame drawn
        std::string size;            // the drawable size it ran at ("WxH")
    };
    static BareContext RunBareContextOnce(const plat::WindowConfig& window);
    f64 Seconds() const;

    std::chrono::steady_clock::time_point m_launch;
    BareContext m_bare;
    f64 m_firstFrameSeconds = -1;
    f64 m_lastFrameSeconds = -1;
    u64 m_firstFrameRss = 0;
    f64 m_loadedSeconds = -1;
    f64 m_provedSeconds = -1;  // every entry of the pack proved
    f64 m_menuSeconds = -1;
    u32 m_menuFrame = 0;
    u64 m_frames = 0;
    u64 m_intervals = 0;  // from one drawn frame to the next, pauses left out
    f64 m_intervalSeconds = 0;
    bool m_gap = false;  // a turn without a frame came since the last frame
    f64 m_workSeconds = 0;
};

// True while the game shows its main menu (loading done, no round running).
bool ShellStats_IsMenuShowing(GameLayer* game);
