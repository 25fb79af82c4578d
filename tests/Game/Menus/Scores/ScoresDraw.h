// The fixture of the high-score pages' drawing tests: the game's real pack on a headless
// device (the main-menu tests' fixture), pages in a tree of their own, read back by pixel.
#pragma once

#include "../../../Support/BuiltDecoder.h"
#include "../Main/MenuTestSupport.h"

#include "Game/Menus/FriendList.h"
#include "Game/State/Globals.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

inline void WriteData(const std::string& name, const std::string& bytes) {
    std::ofstream f(plat::DataFolder_Path() + "/" + name, std::ios::binary);
    f << bytes;
}

class ScoresDraw : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        SetRoot(&m_tree);
    }
    // The brightest channel sum over a band of world points (x0..x1 at y), in steps of 2 units.
    int Brightest(f32 x0, f32 x1, f32 y) {
        int best = 0;
        for (f32 x = x0; x <= x1; x += 2) {
            Rgb p = PixelAt(Vector3(x, y, 0));
            best = std::max(best, p.r + p.g + p.b);
        }
        return best;
    }
    // The brightest point of a rectangle of world points.
    int BrightestIn(f32 x0, f32 x1, f32 y0, f32 y1) {
        int best = 0;
        for (f32 y = y0; y <= y1; y += 2)
            best = std::max(best, Brightest(x0, x1, y));
        return best;
    }
    // A finger pressed at from and moved to to, one frame, still held (no fling yet).
    void DragAndHold(const Vector3& from, const Vector3& to) {
        int x, y;
        ScreenPoint(from, x, y);
        ScreenPoint(to, m_x, m_y);
        m_tree.DispatchTouch(UITouchSample{x, y, 4, false}, UITouchSample{x, y, 0, false});
        m_tree.DispatchTouch(UITouchSample{m_x, m_y, 3, false}, UITouchSample{x, y, 4, false});
        Frame();
    }
    void Lift() {
        m_tree.DispatchTouch(UITouchSample{m_x, m_y, 0, false}, UITouchSample{m_x, m_y, 3, false});
    }
    // The friends page of social.json (in the data folder) logged in, the list faded in; the
    // check runs while the page is shown, then the session ends. arrived, when given, runs right
    // after the login (to wait for what the page fetches).
    void WithFriendsPage(const Vector3& topLeft, f32 width, f32 height,
                         const std::function<void(FriendList&)>& check,
                         const std::function<void(FriendList&)>& arrived = nullptr) {
        auto* social = dynamic_cast<plat::LocalSocialProvider*>(plat::SocialProvider_Shared());
        ASSERT_NE(social, nullptr);
        FriendList page;
        page.Init(Buffer(), topLeft, width, height);
        page.GetAvatarLoader().SetStopWait(UINT32_MAX);  // its end waits for a picture on its way
        m_tree.AddChild(&page, kUIAll);
        page.SetActive(true);
        Frame();
        FacebookLib::Instance()->Login(false, &gFacebookMonitor);
        bgwait::Idle(social);
        if (arrived)
            arrived(page);
        Run(2.0f);  // the friends arrive and the list fades in
        check(page);
        m_tree.RemoveChild(&page);
        FacebookLib::Instance()->EndSession();
        bgwait::Idle(social);
    }
    int m_x = 0, m_y = 0;
    UIElement m_tree;
    BuiltDecoder m_decoder;
};
