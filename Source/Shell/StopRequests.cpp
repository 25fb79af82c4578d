// Stop requests from outside (implementation).
#include "Shell/StopRequests.h"

#include "Game/State/Globals.h"
#include "Shell/ShellApp.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

namespace {

std::atomic<bool> gPending{false};

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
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
            ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
            (void)ignored;
            _exit(kExitOk);
        }
        gPending.store(true, std::memory_order_release);
        gPending.notify_all();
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

bool StopRequests_Pending() {
    return gPending.load(std::memory_order_acquire);
}

void StopRequests_HoldBeforeSaveIfAsked() {
    const char* hold = getenv("SKARVO_HOLD_FOR_STOP");
    if (hold == nullptr || hold[0] == '\0')
        return;
    fputs("skarvo: holding before the save is read\n", stderr);
    gPending.wait(false, std::memory_order_acquire);
}
