// Layout checks for the screens' tests at the game's window sizes: one frame of a widget tree
// drawn with every text box watched, then each text drawn compared with its box and with the
// screen, and the buttons the player can press (those under the modal element that take input
// and are shown) with the screen and with one another. Everything is read from the layout
// itself (the boxes' and buttons' rectangles, the glyph quads each draw wrote) and taken to
// screen pixels through the view and projection the screen drew with; no pixel is read. "The
// screen" is the game area where the window's frame is drawn over what the screen draws (the
// round: what lies wholly outside the area is under the frame), the whole window where the frame
// lies behind it (the menus).
#pragma once

#include "Tessam/CString.h"

#include <ostream>
#include <string>
#include <vector>

class Renderer;
class UIElement;
class VertexBuffer;

namespace layoutcheck {

struct WindowSize {
    int width, height;
    const char* name;
};

// The game's window (640 x 960), wide 16:9 windows, a tall 9:19.5 one and a 4:3 one.
extern const WindowSize kSizes[5];

// A window size as a test case's name: its name with every character but letters and digits made
// '_' ("wide_1280x720").
std::string CaseName(const WindowSize& size);

// A window size as a test list shows a case's parameter: its name (not its bytes).
inline void PrintTo(const WindowSize& size, std::ostream* out) {
    *out << size.name;
}

// The text as the faults name it: ASCII, other characters as '?'.
std::string Ascii(const CString<wchar_t>& text);

// What is wrong with a text: drawn partly off the screen, or past its own box.
enum class TextFault { kOffScreen, kOutOfBox };

// A fault of a text that the screen's fixed placement explains (where, text, fault): that fault
// is not reported for it; its other fault still is.
typedef bool (*KnownFault)(const std::string& where, const std::string& text, TextFault fault);

// What the screen the texts and buttons must keep to is.
enum class Bounds { kGameArea, kWindow };

// Draws the tree once through the renderer with the current view and projection (the stream
// buffer is reset after) and returns the faults, each naming `where`. The texts and buttons of
// `onWindow` keep to the whole window whatever the bounds (a round's head-up display and back
// button, anchored to the window's edges).
std::vector<std::string> Check(UIElement* root, Renderer* renderer, VertexBuffer* buffer,
                               const std::string& where, KnownFault known = nullptr,
                               Bounds bounds = Bounds::kGameArea,
                               const std::vector<const void*>& onWindow = {});

}  // namespace layoutcheck
