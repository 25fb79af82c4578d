// LeaderboardView: the desktop's stand-in for the platform's leaderboard view. The game asks the
// game-network bridge to show its leaderboards; on a phone the platform then lays its own view
// over the game. Here the shell does: the local leaderboard (rank, name, best score) in an opaque
// panel over a dimmed game, drawn with the engine's renderer and fonts after the game's frame.
// The game runs on underneath; a tap anywhere closes the view, and touches that begin while it
// is up do not reach the game. Laid out in the game's world units and drawn at the game's scale,
// it grows and shrinks with the window as every screen of the game does.
#pragma once

#include "Platform/Services/LocalGameNetwork.h"
#include "Tessam/Array.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Text/TextBox.h"

#include <memory>
#include <vector>

class Font;
class Renderer;
class VertexBuffer;

class LeaderboardView {
public:
    // Rows shown at most.
    static constexpr i32 kMaxRows = 10;
    enum class TouchPhase { Down, Move, Up, Cancel };

    struct Rect {
        f32 x = 0, y = 0, w = 0, h = 0;
    };

    LeaderboardView();
    ~LeaderboardView();

    // Registers the view with the game-network bridge (and unregisters it).
    void Install();
    void Uninstall();

    // Shows the entries, best first (at most kMaxRows of them).
    void Open(const std::vector<plat::LeaderboardEntry>& entries);
    void Close();
    bool IsOpen() const { return m_open; }

    // A touch of the view's window; true when the view takes it from the game. Touches that
    // began while the view was up are its own; the release of one closes the view.
    bool Touch(TouchPhase phase, i64 id);

    // Lays the view out on a screen of the given size with the font (which may be null).
    void Layout(i32 width, i32 height, Font* font);
    // Lays out on the current screen with the engine's font and draws over the frame; nothing
    // while closed or without a graphics device.
    void Draw();
    // Gives back the vertex buffer and the renderer (before the graphics device goes).
    void ReleaseGraphics();

    // The layout in the window's pixels, for tests: the panel, and every text's box (position +
    // bounds); the text boxes themselves in the layout's units, and the pixels a unit spans.
    Rect GetPanel() const { return InPixels(m_panel); }
    i32 GetTextCount() const { return static_cast<i32>(m_texts.size()); }
    const TextBox& GetText(i32 i) const { return *m_texts[i]; }
    Rect GetTextRect(i32 i) const;
    f32 GetScale() const { return m_scale; }
    i32 GetRowCount() const { return static_cast<i32>(m_entries.size()); }

    // The leaderboard knows the player by the game network's alias; where the player is known by
    // name (logged in to the social network), the rows of that alias show the name.
    static void NameThePlayer(std::vector<plat::LeaderboardEntry>& entries, const std::string& alias,
                              const std::string& name);
    // The logged-in social user's first and last name; empty when logged out.
    static std::string SocialPlayerName();

private:
    static void Show(void* context);
    TextBox& AddText(Font* font, u32 alignment, const Rect& box, const CString<wchar_t>& text, u32 colour);
    void DrawQuad(Renderer* renderer, const Rect& r, u32 rgb, f32 alpha);
    Rect InPixels(const Rect& r) const;
    Rect TextRectInUnits(i32 i) const;

    bool m_open = false;
    std::vector<plat::LeaderboardEntry> m_entries;
    Array<i64> m_touches;    // touches that began while the view was up
    Rect m_screen, m_panel;  // in the layout's units
    i32 m_windowWidth = 0, m_windowHeight = 0;
    f32 m_scale = 1.0f;  // the window's pixels a unit spans
    std::vector<std::unique_ptr<TextBox>> m_texts;
    VertexBuffer* m_vb = nullptr;
    std::unique_ptr<Renderer> m_renderer;
};
