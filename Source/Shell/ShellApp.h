// ShellApp: the program around the delegate. It reads the command line, opens
// the window (or the offscreen one), runs the frame loop (the display link of
// this platform: events, script, frame, present), and ends the run: cleanly on
// a quit, with a message and a non-zero exit code on an engine error.
#pragma once

#include "Platform/Window/PlatformWindow.h"
#include "Shell/FramePacing.h"
#include "Shell/LeaderboardView.h"
#include "Shell/QELAppDelegate.h"
#include "Shell/ShellOptions.h"
#include "Shell/ShellStats.h"
#include "Tessam/Array.h"
#include "Tessam/Shell/TapScript.h"

#include <string>

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // an engine error, or an output that could not be written
constexpr int kExitUsage = 2;    // bad command line or touch script

class ShellApp {
public:
    int Main(int argc, char** argv);

private:
    int Run();
    plat::WindowConfig WindowConfig() const;
    void Launch();
    void Loop();
    void Finish();
    void CheckPack(bool setUp);
    void PumpWindowEvents();
    void HandleWindowEvent(const plat::WindowEvent& e, bool boxUp);
    void SleepUntil(f64 due);
    bool AwaitWindow(f64 due);
    void RedrawIfAsked();
    void HoldForWindowChange();
    void SayIfUnanswered(const std::string& unanswered);
    void KeepWindowDrawn();
    void SaveForLostDisplay();
    static void OnDisplayLost();
    void PlayScript(u32 frame);
    void Touch(int kind, i64 id, f32 x, f32 y, i32 clicks);
    void CancelTouches();
    void Activate(bool active);
    f64 Now() const;
    std::string PacingText() const;
    void Capture();
    bool WriteScreenshot();

    static void BeforePresent(void* context);
    static void Present(void* context);

    ShellOptions m_options;
    QELAppDelegate m_delegate;
    TapScript m_script;
    ShellStats m_stats;
    FramePacing m_pacing;
    LeaderboardView m_leaderboard;  // the platform's leaderboard view, over the game
    Array<i64> m_down;              // touches down on the view, oldest first
    Array<u8> m_shot;               // the last frame drawn, RGBA bottom-up
    i32 m_shotWidth = 0;
    i32 m_shotHeight = 0;
    u32 m_frame = 0;
    bool m_quit = false;
    bool m_minimized = false;
    bool m_redraw = false;          // the window asked to be drawn again (uncovered, resized)
    bool m_redrawFailed = false;    // a redraw under a message box threw: no more of them
    bool m_saidUnanswered = false;  // a service client's answer was gone on without
    CString<char> m_bundle;
};
