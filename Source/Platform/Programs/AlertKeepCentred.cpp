// The watch that keeps the message box centred on the game's window (see AlertKeepCentred.h).
#include "Platform/Programs/AlertKeepCentred.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Place {
    int x = 0, y = 0, width = 0, height = 0;  // on the screen (the root window's pixels)
    bool operator==(const Place&) const = default;
};

int PassOverXError(Display*, XErrorEvent*) {
    return 0;  // a window gone meanwhile: it is looked for again, or the watch ends with the box
}

int DisplayGone(Display*) {
    _exit(0);
}

// Where the window is on the screen and its size; false when it is gone or not shown.
bool PlaceOf(Display* display, Window window, Place* out) {
    XWindowAttributes a{};
    Window child = 0;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(display, window, a.root, 0, 0, &out->x, &out->y, &child))
        return false;
    out->width = a.width;
    out->height = a.height;
    return true;
}

// The window right under the root that holds the window: a window manager's frame, or itself.
Window TopLevelOf(Display* display, Window window) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == 0 || parent == root)
            return window;
        window = parent;
    }
}

// The box: the shown window that belongs to the owner (the game shows one box at a time), a few
// levels under the root at most (in a window manager's frame); 0 while there is none.
Window FindBox(Display* display, Window under, Window owner, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) {
        Window belongsTo = 0;
        XWindowAttributes a{};
        if (XGetTransientForHint(display, children[i], &belongsTo) && belongsTo == owner &&
            XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        else if (depth > 1)
            found = FindBox(display, children[i], owner, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

// The frame a window manager put around the window (left, right, top, bottom); none without one.
void FrameOf(Display* display, Window window, long frame[4]) {
    std::fill(frame, frame + 4, 0L);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && format == 32 && items == 4)
        std::copy_n(reinterpret_cast<const long*>(data), 4, frame);
    if (data)
        XFree(data);
}

// Moves the box so that its centre is the game's window's, its frame kept on the screen.
void Centre(Display* display, Window box, const Place& game) {
    Place now;
    XWindowAttributes screen{};
    if (!PlaceOf(display, box, &now) || !XGetWindowAttributes(display, DefaultRootWindow(display), &screen))
        return;
    long frame[4];
    FrameOf(display, box, frame);
    // The frame's top left corner: a window manager places a window (north-west gravity) by it.
    const int width = now.width + int(frame[0] + frame[1]), height = now.height + int(frame[2] + frame[3]);
    int x = game.x + (game.width - now.width) / 2 - int(frame[0]);
    int y = game.y + (game.height - now.height) / 2 - int(frame[2]);
    x = std::max(0, std::min(x, screen.width - width));
    y = std::max(0, std::min(y, screen.height - height));
    XMoveWindow(display, box, x, y);
    XFlush(display);
}

// The watch: until this process is ended (by the box's end or the game's).
[[noreturn]] void KeepCentred(Window owner) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        _exit(0);
    XSetErrorHandler(&PassOverXError);
    XSetIOErrorHandler(&DisplayGone);
    Window box = 0;
    Place centredOn{-1, -1, -1, -1};
    for (;;) {
        // The game's window and its frame tell of each move and new size.
        XSelectInput(display, owner, StructureNotifyMask);
        if (const Window top = TopLevelOf(display, owner); top != owner)
            XSelectInput(display, top, StructureNotifyMask);
        if (!box)
            box = FindBox(display, DefaultRootWindow(display), owner, 3);
        Place game;
        if (box && PlaceOf(display, owner, &game) && !(game == centredOn)) {
            Centre(display, box, game);
            // The sign that the box is in hand (see kAlertCentredOn).
            if (centredOn.width < 0)
                XChangeProperty(display, box, XInternAtom(display, kAlertCentredOn, False), XA_WINDOW, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(&owner), 1);
            centredOn = game;
        }
        // Woken by the game's window's events; looked at again now and then all the same (a
        // window manager that tells of a move only to the frame it put around the window).
        pollfd wait = {ConnectionNumber(display), POLLIN, 0};
        XFlush(display);
        if (XPending(display) == 0)
            poll(&wait, 1, box ? 200 : 20);
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
        }
    }
}

}  // namespace

pid_t StartKeepingCentred(Window owner) {
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != self)
        _exit(0);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
    // The game reads what the box's program writes until its end: the watch holds none of it open.
    if (const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC); nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        if (nothing > STDERR_FILENO)
            close(nothing);
    }
    KeepCentred(owner);
}

void StopKeepingCentred(pid_t watch) {
    if (watch <= 0)
        return;
    kill(watch, SIGKILL);
    while (waitpid(watch, nullptr, 0) < 0 && errno == EINTR) {
    }
}
