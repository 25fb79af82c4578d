// Stop requests from outside (implementation).
#include "Shell/StopRequests.h"

#include "Game/State/Globals.h"
#include "Platform/Services/AlertService.h"
#include "Platform/Window/PlatformWindow.h"
#include "Shell/ShellApp.h"
#include "Shell/TestHolds.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> gPending{false};
// The loader is reached only before StopRequests_End: after it, the loader may be gone.
std::mutex gLoaderUse;
bool gLoaderGone = false;

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void Say(const char* line, size_t length) {
    ssize_t ignored = write(STDERR_FILENO, line, length);
    (void)ignored;
}

// Ends the process as the signal's default would have from the start (a shell sees 130 for
// Ctrl-C, 143 for SIGTERM): the signal is raised again in this thread, the only one to take it.
[[noreturn]] void EndBySignal(int signal) {
    plat::Window_EndAlert();  // a message box on screen goes with the game
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void* TakeStopRequests(void*) {
    const sigset_t set = StopSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (AbandonUnreadSave()) {
            // Nothing of the player's was read yet, so nothing can be lost: end here.
            static const char kLine[] = "skarvo: stopped before the game started\n";
            Say(kLine, sizeof kLine - 1);
            plat::Window_EndAlert();
            _exit(kExitOk);
        }
        if (gPending.exchange(true, std::memory_order_acq_rel)) {
            // The first stop is held up (a message box nobody answers, a save that hangs): the
            // second is not. The save file on disk is whole whatever the game was doing.
            static const char kLine[] = "skarvo: stopped again: ended at once\n";
            Say(kLine, sizeof kLine - 1);
            EndBySignal(signal);
        }
        gPending.notify_all();
        // The game ends at its next frame: from now on nothing waits for a press (a message box
        // on screen is closed), and the loading thread lets go of what it has not made yet.
        plat::AlertService_SetNoWaiting(true);
        plat::Window_CloseAlerts();
        std::lock_guard<std::mutex> lock(gLoaderUse);
        if (ResourceLoader* loader = gLoaderGone ? nullptr : ResourceLoader::Peek())
            loader->CancelLoading();
    }
    return nullptr;
}

}  // namespace

void StopRequests_Begin() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &TakeStopRequests, nullptr) == 0)
        pthread_detach(thread);
    else
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // no taker: the signals keep their default
}

void StopRequests_End() {
    std::lock_guard<std::mutex> lock(gLoaderUse);
    gLoaderGone = true;
}

bool StopRequests_Pending() {
    return gPending.load(std::memory_order_acquire);
}

void StopRequests_HoldBeforeSaveIfAsked() {
    const std::chrono::seconds bound = TestHolds_Bound("SKARVO_HOLD_FOR_STOP");
    if (bound.count() == 0)
        return;
    fputs("skarvo: holding before the save is read\n", stderr);
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!gPending.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= end) {
            TestHolds_SayEnded(bound, "the game reads the save and goes on");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
