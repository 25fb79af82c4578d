// The program: command line, window, frame loop, and the end of a run.
#include "Shell/ShellApp.h"

#include "Game/Scenes/LoadScreen.h"
#include "Game/State/GameLayer.h"
#include "Game/State/Globals.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Services/AlertService.h"
#include "Platform/Services/AnswerWaitChoice.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/WallClock.h"
#include "Platform/Window/PlatformWindow.h"
#include "Services/AppLayerImpl.h"
#include "Services/FlurryLib.h"
#include "Shell/GameProcessiOS.h"
#include "Shell/StopRequests.h"
#include "Shell/TestHolds.h"
#include "Tessam/Clock.h"
#include "Tessam/Exception.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/PackCheck.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Shell/PngWriter.h"
#include "Tessam/Shell/WindowIOS.h"
#include "Tessam/TextWrap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <functional>
#include <string>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace {

// The game's portrait screen, in drawable pixels (a window is shrunk to fit).
constexpr i32 kScreenWidth = 640;
constexpr i32 kScreenHeight = 960;
constexpr u32 kFramesPerSecond = 60;
// With --fixed-step the wall clock starts here: 2026-01-01 00:00:00 UTC.
constexpr u64 kFixedWallClockStartSeconds = 1767225600ull;

std::atomic<u64> gFixedFrame{0};

// One tick of the fixed-step clock is one frame: nanoseconds rounded up so that
// ticks = ns * 60 / 1e9 gives the frame exactly.
u64 FixedNanoseconds() {
    return (gFixedFrame.load(std::memory_order_relaxed) * 1000000000ull + kFramesPerSecond - 1) /
           kFramesPerSecond;
}

u64 FixedWallClockMicroseconds() {
    return kFixedWallClockStartSeconds * 1000000ull +
           gFixedFrame.load(std::memory_order_relaxed) * 1000000ull / kFramesPerSecond;
}

// The folder of the executable: it holds media/ (the bundle).
CString<char> ExecutableFolder(const char* argv0) {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        if (!argv0 || !strchr(argv0, '/'))
            return CString<char>(".");
        n = static_cast<ssize_t>(strlen(argv0));
        if (n >= static_cast<ssize_t>(sizeof path))
            return CString<char>(".");
        memcpy(path, argv0, static_cast<size_t>(n));
    }
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (!slash)
        return CString<char>(".");
    *slash = 0;
    return CString<char>(path[0] ? path : "/");
}

// The error goes to the analytics log as the platform's uncaught-exception
// report: device, system, reason and the call stack.
void ReportToAnalytics(const char* name, const char* reason) {
    utsname system{};
    uname(&system);
    void* frames[48];
    int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    std::string trace;
    for (int i = 0; symbols && i < count; i++)
        trace.append(symbols[i]).append("\n");
    free(symbols);
    CString<char> message;
    message.Format("Device: %s. OS: %s %s. \nException: %s \nBacktrace:\n%s", system.machine, system.sysname,
                   system.release, reason, trace.c_str());
    FlurryLib::Instance()->LogError(name, message.GetBuffer());
}

// The system's message box draws each line of its text as one line: the text is wrapped to fit
// a small screen. Stderr keeps each message on one line.
constexpr i32 kAlertColumns = 60;

// What keeps the game's window drawn while a message box is up (set once the window is open).
std::function<void()> gWhileAlertUp;
bool gAlertJustUp = false;  // the game's window is drawn once as soon as a box is up

bool ShowMessageBox(const char* title, const char* message) {
    gAlertJustUp = true;
    return plat::Window_ShowError(title, WrapText(message, kAlertColumns).GetBuffer(), gWhileAlertUp);
}

[[noreturn]] void Fatal(const char* name, const char* message) {
    ReportToAnalytics(name, message);
    fprintf(stderr, "skarvo: %s\n", plat::OneLine(message).c_str());
    if (!StopRequests_Pending())  // a process asked to stop keeps nobody waiting for a press
        ShowMessageBox("Skarvo", message);
    fflush(stdout);
    fflush(stderr);
    // The pack's proof ends at its next entry and is joined: it may be what found the damage.
    PackCheck::Stop();
    // Loader, sound and network threads may still run: leave without tearing
    // down what they use. The save file on disk is always whole. A stop asked for by now (one
    // that closed the box, or came before it) ends the game as every stop does, with code 0; a
    // second stop meanwhile still ends it at once by the signal.
    _exit(StopRequests_Pending() ? kExitOk : kExitFailure);
}

// Alerts on a window: a one-button alert is the system's message box (the game waits while it
// is up); the rest, and every alert without a display, go to the log.
class WindowAlertResponder : public plat::IAlertResponder {
public:
    int Choose(const plat::AlertRequest& alert) override {
        if (alert.buttons.size() <= 1 && ShowMessageBox(alert.title.c_str(), alert.message.c_str()))
            return 0;
        return plat::AlertService_LogResponder().Choose(alert);
    }
};

WindowAlertResponder gWindowAlerts;
ShellApp* gShell = nullptr;  // for the display's loss, told from inside Xlib

void OnTerminate() {
    const char* what = "an unexpected error";
    std::exception_ptr current = std::current_exception();
    if (current) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    }
    ReportToAnalytics("std::terminate", what);
    fprintf(stderr, "skarvo: stopped by %s\n", what);
    fflush(stderr);
    _exit(kExitFailure);
}

LeaderboardView::TouchPhase LeaderboardTouch(int kind) {
    switch (static_cast<plat::WindowEventKind>(kind)) {
        case plat::WindowEventKind::TouchDown:
            return LeaderboardView::TouchPhase::Down;
        case plat::WindowEventKind::TouchMove:
            return LeaderboardView::TouchPhase::Move;
        case plat::WindowEventKind::TouchUp:
            return LeaderboardView::TouchPhase::Up;
        default:
            return LeaderboardView::TouchPhase::Cancel;
    }
}

}  // namespace

int ShellApp::Main(int argc, char** argv) {
    std::set_terminate(&OnTerminate);
    Memory_SetGamePolicy();
    if (!plat::DataFolder_ParseArgs(argc, argv)) {
        fprintf(stderr, "skarvo: --data-dir needs a folder\n");
        return kExitUsage;
    }
    CString<char> error;
    switch (ShellOptions_Parse(argc, argv, &m_options, &error)) {
        case ShellParse::Help:
            fputs(ShellOptions_Usage(), stdout);
            return kExitOk;
        case ShellParse::Error:
            fprintf(stderr, "skarvo: %s\n", error.GetBuffer());
            return kExitUsage;
        case ShellParse::Run:
            break;
    }
    auto badDataFolder = [](const std::string& why) {
        if (!why.empty())
            fprintf(stderr, "skarvo: the data folder %s\n", why.c_str());
        return !why.empty();
    };
    if (badDataFolder(plat::DataFolder_WhyNotAFolder()))
        return kExitUsage;
    if (!m_options.tapsPath.IsEmpty() && !m_script.Load(m_options.tapsPath.GetBuffer(), &error)) {
        fprintf(stderr, "skarvo: touch script: %s\n", error.GetBuffer());
        return kExitUsage;
    }
    // Made once nothing else on the command line is wrong: one that cannot be made is a mistake too.
    if (!m_options.bareContext && badDataFolder(plat::DataFolder_Make()))
        return kExitUsage;
    std::string why;
    // A bare context touches no data: it runs beside a game that holds the folder (the figures of
    // --stats start one while the game runs).
    if (!m_options.bareContext && plat::DataFolder_Lock(&why) == plat::DataFolderLock::Busy) {
        fprintf(stderr, "skarvo: %s\n", why.c_str());
        return kExitFailure;
    }
    if (!why.empty())
        fprintf(stderr, "skarvo: the data folder is not locked: %s\n", why.c_str());
    m_bundle = ExecutableFolder(argc > 0 ? argv[0] : nullptr);
    try {
        return Run();
    } catch (const Exception& e) {
        GameProcessiOS* controller = m_delegate.GetController();
        if (controller && !controller->GetPackPath().IsEmpty())
            fprintf(stderr, "skarvo: resources: %s\n", controller->GetPackPath().GetBuffer());
        Fatal(dynamic_cast<const Failure*>(&e) ? "Failure" : "Exception", e.GetMessage());
    } catch (const std::exception& e) {
        Fatal("std::exception", e.what());
    } catch (...) {
        Fatal("unknown", "an unexpected error stopped the game");
    }
}

int ShellApp::Run() {
    if (m_options.fixedStep) {
        // Built before the controller's timers: they read the timebase once.
        Clock_SetTimebase(1000000000u, kFramesPerSecond);
        Clock_SetNanosecondSource(&FixedNanoseconds);
        Time_SetWallClockSource(&FixedWallClockMicroseconds);
        plat::WallClock_SetSource(&FixedWallClockMicroseconds);
        // The cloud store's object ids too: they land in the data folder.
        plat::ObjectStore_SeedIds(m_options.seed);
    }
    if (m_options.bareContext)
        return m_stats.RunBareContext(WindowConfig());
    if (m_options.stats)
        m_stats.MeasureBareContext(WindowConfig());
    // Until the game's own resources are loaded, a broken installation may still stop the game:
    // the save file is not written before that (nor when it stops).
    HoldSaves(true);
    Launch();
    Loop();
    Finish();
    return WriteScreenshot() ? kExitOk : kExitFailure;
}

plat::WindowConfig ShellApp::WindowConfig() const {
    plat::WindowConfig config;
    config.width = m_options.windowWidth > 0 ? m_options.windowWidth : kScreenWidth;
    config.height = m_options.windowHeight > 0 ? m_options.windowHeight : kScreenHeight;
    config.headless = m_options.headless;
    return config;
}

void ShellApp::Launch() {
    std::string why;
    if (!plat::Window_Open(WindowConfig(), &why))
        TESSAM_FAILURE("The game's window cannot be opened: %s", why.c_str());
    if (!plat::Window_IsHeadless()) {
        plat::AlertService_SetResponder(&gWindowAlerts);
        gWhileAlertUp = [this]() { KeepWindowDrawn(); };
        gShell = this;
        plat::Window_SetDisplayLostHandler(&ShellApp::OnDisplayLost);
    }
    // Headless runs play their sound into the null output.
    if (plat::Window_IsHeadless())
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    i32 width = 0, height = 0;
    plat::Window_DrawableSize(&width, &height);
    m_delegate.SetLaunchInfo(m_bundle.GetBuffer(), width, height);
    StopRequests_HoldBeforeSaveIfAsked();  // the game reads the save as it starts
    m_delegate.DidFinishLaunching();
    GameProcessiOS* controller = m_delegate.GetController();
    controller->SetBeforePresent(&ShellApp::BeforePresent, this);
    controller->SetPresenter(&ShellApp::Present, this);
    m_leaderboard.Install();
    if (m_options.hasSeed) {
        gGameRNG.Seed(m_options.seed);
        gFastRNG.Seed(m_options.seed);
    }
    // The offscreen driver sends no focus event: the first activation is ours.
    Activate(true);
}

void ShellApp::Loop() {
    m_pacing = FramePacing(plat::Window_RefreshRate());
    m_pacing.Start(plat::Window_Seconds());
    for (; !m_quit; m_frame++) {
        if (m_options.frames >= 0 && m_frame >= static_cast<u64>(m_options.frames))
            break;
        gFixedFrame.store(m_frame, std::memory_order_relaxed);
        if (StopRequests_Pending() || plat::Window_Lost())
            break;
        if (TestHolds_ResizeAt(m_frame))
            HoldForWindowChange();
        PumpWindowEvents();
        PlayScript(m_frame);
        if (m_quit)
            break;
        GameProcessiOS* controller = m_delegate.GetController();
        controller->GetView()->RunDueTaps(Now());
        bool drew = !controller->IsPaused();
        const f64 frameStart = plat::Window_Seconds();
        controller->GameFrame();
        const f64 frameWork = plat::Window_Seconds() - frameStart;
        if (m_options.fixedStep) {
            // Loads started this frame end within it, so a run does not depend
            // on how fast the loading threads are; so do the service clients' answers.
            ResourceLoader::Instance()->FinalizeLoading();
            SayIfUnanswered(AwaitServiceAnswers());
        }
        const bool setUp = LoadScreen::GetLoadState() == LoadScreen::kSetupDone;
        CheckPack(setUp);
        // The save file is written once the game's own resources are loaded and proved.
        if (setUp && PackCheck::IsDone())
            HoldSaves(false);
        if (drew) {
            m_stats.FrameDrawn(frameWork);
            m_stats.CheckMenu(controller->GetGameLayer(), m_frame);
            m_redraw = false;  // the frame drew the whole window
        } else {
            m_stats.NotDrawn();
        }
        // The pack's proof, prepared at the start, runs from the end of the first frame on.
        PackCheck::Begin();
        if (m_options.fixedStep)
            continue;
        const f64 due = m_pacing.TurnEnded(plat::Window_Seconds(), drew);
        if (drew)
            SleepUntil(due);
        else if (AwaitWindow(due))
            m_pacing.Restart(plat::Window_Seconds());
    }
    if (plat::Window_Lost())
        fputs("skarvo: the window was destroyed from outside: the game saves and ends\n", stderr);
    // A run that ends before the game is set up still stops on a damaged pack.
    CheckPack(true);
}

// A damaged pack stops the game as a failed load does, the save written first when saves are
// no longer held (a round may have been played). Under a fixed step the check is waited for
// once the game is set up, so that a run stops at the same frame every time.
void ShellApp::CheckPack(bool setUp) {
    if (m_options.fixedStep) {
        if (!setUp)
            return;
        PackCheck::Wait();
    }
    if (!PackCheck::IsBroken())
        return;
    SaveGame();
    PackCheck::ThrowIfBroken();
}

void ShellApp::Finish() {
    GameProcessiOS* controller = m_delegate.GetController();
    if (m_options.stats && controller && controller->GetView()) {
        WindowIOS* view = controller->GetView();
        m_stats.Report(view->GetWidth(), view->GetHeight(), PacingText(), m_quit || StopRequests_Pending());
    }
    CancelTouches();
    HoldSaves(false);
    m_leaderboard.Uninstall();
    m_leaderboard.ReleaseGraphics();
    // Closing the window: resign-active (the game saves), then terminate.
    m_delegate.WillResignActive();
    m_delegate.WillTerminate();
    // What the last save could not write is still told.
    plat::AlertService_Pump();
    plat::AlertService_SetResponder(nullptr);
    plat::Window_Close();
}

// What held the frames to their rate, for --stats.
std::string ShellApp::PacingText() const {
    if (m_options.fixedStep)
        return "fixed step (as fast as they come)";
    return m_pacing.Describe();
}

f64 ShellApp::Now() const {
    if (m_options.fixedStep)
        return static_cast<f64>(m_frame) / kFramesPerSecond;
    return plat::Window_Seconds();
}

void ShellApp::Activate(bool active) {
    if (active == m_delegate.IsActive())
        return;
    if (active) {
        m_delegate.DidBecomeActive();
        return;
    }
    // Fingers on the view when the game leaves the foreground are cancelled.
    CancelTouches();
    m_delegate.WillResignActive();
}

void ShellApp::PumpWindowEvents() {
    plat::WindowEvent e;
    while (plat::Window_PollEvent(&e))
        HandleWindowEvent(e, false);
}

// With a message box up (`boxUp`) the box takes the answer: touches go to nobody and the focus
// moving to the box or back does not pause the game. A run that its touch script drives on the
// fixed step pauses only where the script says: the window's focus and minimising leave it as it
// is. A window uncovered or resized is to be drawn again where the game draws no frames of its own
// (paused, or waiting for the box).
void ShellApp::HandleWindowEvent(const plat::WindowEvent& e, bool boxUp) {
    const bool focusPauses = !boxUp && !(m_options.fixedStep && !m_options.tapsPath.IsEmpty());
    switch (e.kind) {
        case plat::WindowEventKind::Quit:
            m_quit = true;
            break;
        case plat::WindowEventKind::FocusLost:
            if (focusPauses)
                Activate(false);
            break;
        case plat::WindowEventKind::Minimized:
            m_minimized = true;
            if (focusPauses)
                Activate(false);
            break;
        case plat::WindowEventKind::FocusGained:
            if (boxUp)
                m_redraw = true;
            else if (!m_minimized && focusPauses)
                Activate(true);
            break;
        case plat::WindowEventKind::Restored:
            m_minimized = false;
            if (boxUp)
                m_redraw = true;
            else if (focusPauses)
                Activate(true);
            break;
        case plat::WindowEventKind::Resized:
            if (GameProcessiOS* controller = m_delegate.GetController())
                controller->GetView()->LayoutSubviews(e.width, e.height);
            m_redraw = true;
            break;
        case plat::WindowEventKind::Exposed:
            m_redraw = true;
            break;
        case plat::WindowEventKind::DisplayChanged:
            m_pacing.SetReportedHz(plat::Window_RefreshRate());
            break;
        default:
            if (!boxUp)
                Touch(static_cast<int>(e.kind), e.touchId, e.x, e.y, e.clicks);
            break;
    }
}

// A drawn frame that came early waits for its time.
void ShellApp::SleepUntil(f64 due) {
    const f64 left = due - plat::Window_Seconds();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::duration<f64>(left));
}

// A paused game waits for its window until the next turn is due (never longer than a frame): a
// restore, a close and a stop are answered at once, and a window uncovered or resized meanwhile
// shows the paused picture again, at its new size. True when the wait ended early because the
// game goes on (resumed) or ends.
bool ShellApp::AwaitWindow(f64 due) {
    GameProcessiOS* controller = m_delegate.GetController();
    for (;;) {
        if (m_quit || StopRequests_Pending() || plat::Window_Lost() || !controller->IsPaused())
            return true;
        RedrawIfAsked();
        const f64 left = due - plat::Window_Seconds();
        if (left <= 0)
            return false;
        plat::WindowEvent e;
        if (plat::Window_WaitEvent(&e, static_cast<int>(std::ceil(left * 1000.0))))
            HandleWindowEvent(e, false);
    }
}

// Draws again the picture of a game that draws no frames of its own (`redraw`); false when the
// engine's error stopped it, as it stops a game whose error is shown (such a game may not draw
// again). Any other exception is a fault of its own, and goes on up. Not in a header: the shell's
// tests declare it for themselves (tests/Support/ShellRedrawSeam.h).
bool ShellApp_Redraw(const std::function<void()>& redraw) {
    try {
        redraw();
    } catch (const Exception&) {
        return false;  // a game stopped by an error may not draw again
    }
    return true;
}

// The picture of a game that draws no frames of its own is drawn again, at the window's size and
// without advancing the game, when the window asked for it (uncovered, resized, back in view).
void ShellApp::RedrawIfAsked() {
    GameProcessiOS* controller = m_delegate.GetController();
    if (!m_redraw || m_minimized || !controller || m_redrawFailed)
        return;
    m_redraw = false;
    if (!ShellApp_Redraw([controller]() { controller->Redraw(); }))
        m_redrawFailed = true;  // the box still waits
}

// A service client that has not answered by the end of its wait is gone on without: what it
// answers later lands in another frame than in a run where it answered in time. Said once a run.
void ShellApp::SayIfUnanswered(const std::string& unanswered) {
    if (unanswered.empty() || m_saidUnanswered)
        return;
    m_saidUnanswered = true;
    fprintf(stderr,
            "skarvo: frame %u went on without the answers of %s after waiting %g s for them; this run "
            "may differ from another with the same seed\n",
            m_frame, unanswered.c_str(), plat::answer_wait_choice::Milliseconds() / 1000.0);
    fflush(stderr);
}

// The hold of SKARVO_HOLD_FOR_RESIZE: the events that come meanwhile are handled as usual; the
// loop goes on once the window has a new size or is back from being minimised (or a stop came, or
// the hold's bound passed).
void ShellApp::HoldForWindowChange() {
    WindowIOS* view = m_delegate.GetController()->GetView();
    fprintf(stderr, "skarvo: held for a change of the window at frame %u (%dx%d)\n", m_frame,
            view->GetWidth(), view->GetHeight());
    fflush(stderr);
    const std::chrono::seconds bound = TestHolds_ResizeBound();
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        plat::WindowEvent e;
        if (m_quit || StopRequests_Pending() || plat::Window_Lost())
            return;
        if (std::chrono::steady_clock::now() >= end) {
            TestHolds_SayEnded(bound, "the frames go on");
            return;
        }
        if (!plat::Window_WaitEvent(&e, 100))
            continue;
        HandleWindowEvent(e, false);
        if (e.kind == plat::WindowEventKind::Resized || e.kind == plat::WindowEventKind::Restored)
            return;
    }
}

// While a message box is up the game waits for its answer, but its window stays drawn: a new
// size is laid out, and the paused picture is drawn again whenever the window changed. Touches
// go to nobody (the box takes the answer); a close asked for ends the game once the box is gone.
void ShellApp::KeepWindowDrawn() {
    if (gAlertJustUp)
        m_redraw = true;  // a box up before the first frame was shown has nothing under it
    gAlertJustUp = false;
    plat::WindowEvent e;
    while (plat::Window_PollEvent(&e))
        HandleWindowEvent(e, true);
    if (plat::Window_Lost()) {
        plat::Window_CloseAlerts();  // the box's window is gone with it: the game saves and ends
        return;
    }
    RedrawIfAsked();
}

// The display is gone (from inside Xlib, which is not returned to): what the player did is saved
// as a pause saves it, with no drawing, and the process ends.
void ShellApp::OnDisplayLost() {
    static const char kLine[] = "skarvo: the display went away: the game saved and ended\n";
    if (gShell)
        gShell->SaveForLostDisplay();
    ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    _exit(kExitFailure);
}

void ShellApp::SaveForLostDisplay() {
    GameProcessiOS* controller = m_delegate.GetController();
    if (controller && controller->GetGameLayer() && m_delegate.IsActive())
        controller->GetGameLayer()->Pause();
}

void ShellApp::PlayScript(u32 frame) {
    Array<TapEvent> events;
    if (m_script.TakeFrame(frame, events) == 0)
        return;
    WindowIOS* view = m_delegate.GetController()->GetView();
    const f32 width = static_cast<f32>(view->GetWidth());
    const f32 height = static_cast<f32>(view->GetHeight());
    for (const TapEvent& e : events) {
        // Script fingers keep their own ids, apart from real fingers and the mouse.
        const i64 id = 1000 + e.finger;
        const f32 x = e.x * width, y = e.y * height;
        switch (e.action) {
            case TapAction::Down:
                Touch(static_cast<int>(plat::WindowEventKind::TouchDown), id, x, y, 1);
                break;
            case TapAction::Move:
                Touch(static_cast<int>(plat::WindowEventKind::TouchMove), id, x, y, 0);
                break;
            case TapAction::Up:
                Touch(static_cast<int>(plat::WindowEventKind::TouchUp), id, x, y, 1);
                break;
            case TapAction::Cancel:
                Touch(static_cast<int>(plat::WindowEventKind::TouchCancel), id, x, y, 0);
                break;
            case TapAction::Pause:
                Activate(false);
                break;
            case TapAction::Resume:
                Activate(true);
                break;
            case TapAction::Quit:
                m_quit = true;
                break;
        }
    }
}

void ShellApp::Touch(int kind, i64 id, f32 x, f32 y, i32 clicks) {
    if (!m_delegate.IsActive())
        return;  // an inactive application gets no touches
    WindowIOS* view = m_delegate.GetController()->GetView();
    ViewTouch touch;
    touch.id = id;
    touch.x = x;
    touch.y = y;
    touch.timeStamp = Now();
    touch.tapCount = clicks;
    if (m_leaderboard.Touch(LeaderboardTouch(kind), id))
        return;  // the leaderboard view lies over the game
    const i32 held = m_down.Find(id);
    switch (static_cast<plat::WindowEventKind>(kind)) {
        case plat::WindowEventKind::TouchDown:
            if (held >= 0)
                return;
            m_down.Add(id);
            view->TouchesBegan(&touch, 1, m_down.GetCount());
            break;
        case plat::WindowEventKind::TouchMove:
            if (held >= 0)
                view->TouchesMoved(&touch, 1, m_down.GetCount());
            break;
        case plat::WindowEventKind::TouchUp:
        case plat::WindowEventKind::TouchCancel:
            if (held < 0)
                return;
            if (static_cast<plat::WindowEventKind>(kind) == plat::WindowEventKind::TouchUp)
                view->TouchesEnded(&touch, 1, m_down.GetCount());
            else
                view->TouchesCancelled(&touch, 1, m_down.GetCount());
            m_down.RemoveAt(held);
            break;
        default:
            break;
    }
}

void ShellApp::CancelTouches() {
    GameProcessiOS* controller = m_delegate.GetController();
    if (!controller || m_down.IsEmpty()) {
        m_down.RemoveAll();
        return;
    }
    Array<ViewTouch> touches;
    for (i64 id : m_down) {
        ViewTouch t;
        t.id = id;
        t.timeStamp = Now();
        touches.Add(t);
    }
    controller->GetView()->TouchesCancelled(touches.GetData(), touches.GetCount(), touches.GetCount());
    m_down.RemoveAll();
}

void ShellApp::Capture() {
    if (m_options.screenshotPath.IsEmpty())
        return;
    WindowIOS* view = m_delegate.GetController()->GetView();
    m_shotWidth = view->GetWidth();
    m_shotHeight = view->GetHeight();
    m_shot.SetCount(m_shotWidth * m_shotHeight * 4);
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(0, 0, m_shotWidth, m_shotHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_shot.GetData());
}

bool ShellApp::WriteScreenshot() {
    if (m_options.screenshotPath.IsEmpty())
        return true;
    if (m_shot.IsEmpty()) {
        fprintf(stderr, "skarvo: no frame was drawn, so there is no screenshot for %s\n",
                m_options.screenshotPath.GetBuffer());
        return false;
    }
    CString<char> error;
    if (!PngWriter_WriteRGB(m_options.screenshotPath.GetBuffer(), m_shot.GetData(), m_shotWidth, m_shotHeight,
                            true, &error)) {
        fprintf(stderr, "skarvo: screenshot: %s\n", error.GetBuffer());
        return false;
    }
    return true;
}

void ShellApp::BeforePresent(void* context) {
    auto* self = static_cast<ShellApp*>(context);
    self->m_leaderboard.Draw();
    self->Capture();
}

void ShellApp::Present(void* context) {
    auto* self = static_cast<ShellApp*>(context);
    const f64 began = plat::Window_Seconds();
    plat::Window_Swap();
    // Nothing else throttles the frames (an offscreen surface has no vertical sync): without a
    // wait, Mesa's software rasterizer queues frame after frame and its memory grows without end.
    // Where the swap waits for the display, the wait may come here instead.
    gGL.Finish();
    const f64 returned = plat::Window_Seconds();
    self->m_pacing.Presented(began, returned);
}
