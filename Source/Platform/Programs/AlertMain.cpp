// skarvo-alert: shows one of the game's errors in a message box (see HelperPrograms.h), in a
// process of its own rather than in the game: SDL's message box forks the process that shows it,
// and a fork of the threaded game would inherit the game's blocked signals and its display
// connection, and outlive it.
#include "Platform/Process/ReadAll.h"
#include "Platform/Programs/AlertKeepCentred.h"
#include "Platform/Programs/HelperPrograms.h"

#include <SDL2/SDL.h>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The box goes when the game goes, and with it the process SDL forks to show it: the whole group
// is ended (this program leads it).
void EndGroup(int) {
    kill(0, SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    if (getpgrp() != getpid())
        setpgid(0, 0);
    struct sigaction end {};
    end.sa_handler = &EndGroup;
    sigemptyset(&end.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &end, nullptr);
    // The game's end is told by SIGTERM; a game that ended before that was asked is seen by its
    // process id no longer being our parent's.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (argc < 2 || argc > 3 || getppid() != pid_t(atol(argv[1])))
        return 1;
    std::string text;
    plat::ReadAll(STDIN_FILENO, 0, &text);  // a read that fails shows what came before it
    const size_t split = text.find('\0');
    const std::string title = text.substr(0, split);
    const std::string message = split == std::string::npos ? std::string() : text.substr(split + 1);
    // The game's window as the box's owner: a window manager keeps the box above it (a click on
    // the game does not hide it), and the box is kept centred on it. A window that cannot be had
    // (gone already) leaves the box on its own.
    const Window ownerId = argc == 3 ? Window(strtoull(argv[2], nullptr, 10)) : 0;
    const pid_t watch = ownerId ? StartKeepingCentred(ownerId) : -1;
    SDL_Window* owner = nullptr;
    if (ownerId && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        owner = SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(ownerId)));
    const bool shown =
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), owner) == 0;
    StopKeepingCentred(watch);
    if (!shown) {
        fputs(SDL_GetError(), stdout);
        return 1;
    }
    return 0;
}
