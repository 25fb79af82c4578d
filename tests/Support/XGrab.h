// A window's picture as an X server shows it, read back with Xlib (the test links X11): its own
// contents, or what the screen shows where it lies (anything over it included, the part a window
// manager placed off the screen left out).
//
//     Grabbed shot;
//     if (GrabWindow(x.Display(), id, GrabFrom::Window, &shot)) ... shot.At(x, y) ...
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

// The pixels as 0xRRGGBB, row by row, top row first.
struct Grabbed {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
    unsigned long At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

enum class GrabFrom { Window, Screen };

// False (and `out` left as it was) when the display, the window or its picture cannot be had.
inline bool GrabWindow(const std::string& display, unsigned long window, GrabFrom from, Grabbed* out) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    XWindowAttributes a{};
    int left = 0, top = 0;
    Drawable source = window;
    bool known = XGetWindowAttributes(d, window, &a) != 0;
    if (known && from == GrabFrom::Screen) {
        const Window root = DefaultRootWindow(d);
        XWindowAttributes screen{};
        Window child;
        known = XGetWindowAttributes(d, root, &screen) &&
                XTranslateCoordinates(d, window, root, 0, 0, &left, &top, &child);
        a.width = std::min(a.width + std::min(left, 0), screen.width - std::max(left, 0));
        a.height = std::min(a.height + std::min(top, 0), screen.height - std::max(top, 0));
        left = std::max(left, 0);
        top = std::max(top, 0);
        source = root;
    }
    XImage* image = known && a.width > 0 && a.height > 0 ? XGetImage(d, source, left, top, unsigned(a.width),
                                                                     unsigned(a.height), AllPlanes, ZPixmap)
                                                         : nullptr;
    if (image) {
        out->width = a.width;
        out->height = a.height;
        out->pixels.resize(static_cast<size_t>(a.width) * a.height);
        for (int y = 0; y < a.height; y++)
            for (int x = 0; x < a.width; x++)
                out->pixels[static_cast<size_t>(y) * a.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return image != nullptr;
}
