// HighScores: the high-score screen the main menu's leaderboard button opens. It lies one
// screen to the right of the main menu and slides in and out by panning the 2-D view. Three
// tabs choose the page: the player's statistics, the friends list, and the game network's
// leaderboard (the platform's own view, presented over the game; while the player is being
// signed in the screen shows its "Connecting" page). A back button slides the screen out.
// It opens on the friends tab.
#pragma once

#include "Game/Menus/FriendList.h"
#include "Game/Menus/GameCenterPage.h"
#include "Game/Menus/Statistics.h"
#include "Game/UI/Button.h"
#include "Game/UI/UIElement.h"
#include "Tessam/Vector.h"

class VertexBuffer;

class HighScores : public UIElement {
public:
    enum { kClosed = 0, kOpen = 1, kClosing = 2 };
    enum Tab { kTabStatistics = 0, kTabFriends = 1, kTabGameNetwork = 2 };

    HighScores();
    ~HighScores() override;

    void Init(VertexBuffer* vb);
    void Open(UIElement* parent) override;
    // Leaves the parent and hands modality back; called when the closing pan ends.
    void Close();

    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Update() override;

    i32 GetState() const { return m_state; }
    Tab GetTab() const { return m_tab; }
    const Vector<float, 3>& GetScroll() const { return m_scroll; }
    Statistics& GetStatistics() { return m_statistics; }
    FriendList& GetFriendList() { return m_friendList; }
    GameCenterPage& GetGameCenterPage() { return m_gameCenterPage; }
    Button& GetStatsButton() { return m_statsButton; }
    Button& GetFacebookButton() { return m_facebookButton; }
    Button& GetGameCenterButton() { return m_gameCenterButton; }
    Button& GetBackButton() { return m_backButton; }

private:
    void SelectTab(Tab tab);
    void PlaceTabs();
    Vector<float, 3> PageTopLeft() const;
    void FitGameArea();

    VertexBuffer* m_vertexBuffer;
    UIElement* m_previousModal;
    Statistics m_statistics;
    FriendList m_friendList;
    GameCenterPage m_gameCenterPage;
    Button m_facebookButton, m_gameCenterButton, m_statsButton, m_backButton;
    Vector<float, 3> m_screenMin, m_screenMax;  // the game area
    Vector<float, 3> m_windowMin, m_windowMax;  // the whole window
    Vector<float, 3> m_slideOffset;
    Vector<float, 3> m_scroll;
    f32 m_slidePixels = 0;  // the slide's length the scroll was made for
    i32 m_state;
    f32 m_stateTime;
    f32 m_elapsed;
    Tab m_tab;
};
