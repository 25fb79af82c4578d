// Shared fixture of the main-menu tests: one headless device per process with the game's real
// pack loaded (fonts, atlases, settings, sound banks), the scene's camera and view, and the
// service stand-ins (scripted adverts, recorded analytics, local game network) reset for every
// test with fresh player records and a fresh data folder. Screens are driven by fixed ticks,
// frame updates and scripted touches, and read back by pixel.
#pragma once

#include "../../../Support/BackgroundWait.h"
#include "Game/Menus/MainMenu.h"
#include "Game/State/SaveState.h"
#include "Game/UI/Button.h"
#include "Game/UI/UIElement.h"
#include "Platform/Services/AdProvider.h"
#include "Platform/Services/AnalyticsLog.h"
#include "Tessam/Vector.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class Renderer;
class VertexBuffer;

struct Rgb {
    int r, g, b;
};

class MenuTest : public ::testing::Test {
public:
    // The screen: 384 x 512 pixels, 768 x 1024 world units.
    static const int kWidth = 384;
    static const int kHeight = 512;
    static constexpr f32 kStep = 0.0125f;

protected:
    void SetUp() override;
    void TearDown() override;

    // Player records, changed by copy as the game does (not saved).
    void EditUser(const std::function<void(UserData&)>& edit);
    void EditStat(const std::function<void(StatData&)>& edit);
    UserData User();
    StatData Stat();
    // The records as the save file holds them (memory is left as it was).
    UserData SavedUser();
    bool SaveFileExists();

    // The tree under test: ticks and frame updates as the menu scene runs them.
    void SetRoot(UIElement* root) { m_root = root; }
    void Frame(int ticks = 1);
    void Run(f32 seconds);
    // Touches at a world point of the current view; Tap presses, waits a frame and releases.
    void Press(const Vector3& world);
    void Release(const Vector3& world);
    void Tap(const Vector3& world);
    void TapButton(const Button& button);
    // Pixels of the world point under the current view.
    void ScreenPoint(const Vector3& world, int& x, int& y);

    // Draws the tree on a cleared screen (of the given size, within the framebuffer) and reads
    // pixels back.
    void Draw(int width = kWidth, int height = kHeight);
    Rgb PixelAt(const Vector3& world);
    // Mean colour of a small square around the world point.
    Rgb MeanAround(const Vector3& world, int radius);

    // The scene's camera view rebuilt as the scene director does every frame, on a screen of the
    // given size (the device's screen size follows).
    static void ResetView(int width = kWidth, int height = kHeight);

    // Analytics events by name, in order, with their parameters.
    std::vector<plat::RecordingAnalytics::Record> Events(const std::string& name);
    std::map<std::string, std::string> Params(const plat::RecordingAnalytics::Record& r);
    // Sound events posted since the test began, in order.
    std::vector<u32> SoundEvents();
    // Lets the advertisement provider answer and the bridge apply the answers.
    void SettleAds();
    // The service log's lines since the test began, one a line (kept off the test's output).
    std::string Said();

    static VertexBuffer* Buffer();
    static Renderer* SharedRenderer();

    plat::ScriptedAdProvider m_ads;
    plat::RecordingAnalytics m_analytics;
    UIElement* m_root = nullptr;

private:
    void Touch(const Vector3& world, u8 motion, u8 previousMotion);
    std::string m_dataDir;
    std::mutex m_logMutex;  // lines come from the services' threads too
    std::string m_log;
};

// The main menu as the menu scene holds it: the root of the tree, built by Enter.
class MainMenuTest : public MenuTest {
protected:
    // Init on the scene's buffer, the menu made root, one frame.
    void Enter();
    // The skin and price of the skins (from the settings).
    static i32 SkinCount();
    static i32 SkinPrice(i32 i);

    MainMenu menu;
};

// Sum of the channel differences of two pixels.
int ColourDistance(const Rgb& a, const Rgb& b);
