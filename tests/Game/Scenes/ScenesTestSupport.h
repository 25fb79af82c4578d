// Shared fixture of the scene tests: a fresh data folder (documents, social.json, cloud store),
// the analytics recorder, the local social provider, a small media folder of plain files with the
// start-up group (settings with four skins), and a clock the test moves by hand.
#pragma once

#include "../../Support/BackgroundWait.h"
#include "Game/State/GameLayer.h"
#include "Platform/Services/AnalyticsLog.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/AppLayer.h"
#include "Tessam/Resources/RawResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The clock of every CTimer<CLK_MACH> built while a ManualClock exists.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    void Advance(f64 seconds);
    // A timer whose duration is exactly the given seconds.
    CTimer<CLK_MACH> Frame(f64 seconds);
};

// Records the application services the game calls.
class RecordingAppLayer : public AppLayer {
public:
    void MessageBox(i32 alertId, const CString<wchar_t>& title, const CString<wchar_t>& message,
                    const CString<wchar_t>& button) override;
    void QuestionBox(i32, const CString<wchar_t>&, const CString<wchar_t>&,
                     const ArrayFixed<CString<wchar_t>>&) override {}
    void PlaySystemSound(u32) override {}
    void EnableAccelerometer(bool) override {}
    void OpenURL(const CString<wchar_t>& address) override;
    bool Share(const CString<wchar_t>&, const CString<wchar_t>&, const void*, u32) override { return true; }

    std::vector<std::string> calls;
};

// A fresh data folder with the services over it: documents, social.json, the cloud store, the
// analytics recorder and the local social provider (or the one a test gives).
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Dir() const { return m_dir; }
    void WriteDataFile(const std::string& name, const std::string& content) const;
    // Logs the social user in (id 4242) with the game's monitor and waits for the answer.
    void LogIn();
    std::vector<plat::RecordingAnalytics::Record> Events(const std::string& name) const;
    virtual plat::LocalSocialProvider& Social() { return m_social; }

    plat::RecordingAnalytics m_analytics;
    plat::LocalSocialProvider m_social;

private:
    std::string m_dir;
};

// The start-up group from plain files: resources.xml and settings.xml under <data>/media, read by
// the raw maker alone (no pack, no graphics).
class PlainMediaTest : public SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The settings the start-up group loads (replaces the file; unloads what was loaded).
    void WriteSettings(const std::string& settingsXml);

    RawResourceMaker m_rawMaker;
};

std::string NarrowText(const CString<wchar_t>& text);
extern const char* const kFourSkinSettings;
