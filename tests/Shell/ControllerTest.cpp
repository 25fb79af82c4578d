// The game-loop controller's own rules: when a resume begins a new session, which locale
// folder the player's language selects, that the start-up's loader reads the game's texts
// from that folder, and that the application's end does not wait for a load to finish.
#include "../Support/ShellRedrawSeam.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Shell/GameProcessiOS.h"
#include "Tessam/Exception.h"
#include "Tessam/PackKey.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// The locale variables, in the order they are read; restored as they were on leaving.
class LocaleEnvironment {
public:
    static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    LocaleEnvironment() {
        for (int i = 0; i < 4; i++) {
            const char* v = getenv(kNames[i]);
            m_had[i] = v != nullptr;
            m_saved[i] = v ? v : "";
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 4; i++) {
            if (m_had[i])
                setenv(kNames[i], m_saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; null: unset.
    static void Set(const char* const values[4]) {
        for (int i = 0; i < 4; i++) {
            if (values[i])
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    std::string m_saved[4];
    bool m_had[4];
};

TEST(Controller, AResumeBeginsANewSessionAfterLongAbsencesAndClockJumps) {
    const u32 now = 2000000000u;
    struct Case {
        u32 pauseTime;
        bool newSession;
        const char* what;
    };
    const Case cases[] = {
        {0, true, "the first activation: no pause yet"},
        {now, false, "paused and back in the same second"},
        {now - 900000u, false, "900000 seconds away"},
        {now - 900001u, true, "900001 seconds away"},
        {now + 1u, true, "the wall clock was set back before the pause"},
        {1u, true, "years away"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameProcessiOS::ResumeBeginsNewSession(c.pauseTime, now), c.newSession) << c.what;
}

TEST(Controller, LanguageCodesSelectTheirLocaleFolder) {
    struct Case {
        const char* code;
        const char* folder;
    };
    const Case cases[] = {
        {"fr", "locale/french"},     {"de", "locale/german"},  {"es", "locale/spanish"},
        {"ja", "locale/japanese"},   {"en", "locale/english"}, {"pt", "locale/english"},
        {"ja-JP", "locale/english"}, {"j", "locale/english"},  {"", "locale/english"},
        {"JA", "locale/english"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GameProcessiOS::LocaleForLanguage(c.code).GetBuffer(), c.folder) << c.code;
    EXPECT_STREQ(GameProcessiOS::LocaleForLanguage(nullptr).GetBuffer(), "locale/english");
}

TEST(Controller, ThePreferredLanguageComesFromTheLocaleVariablesInOrder) {
    struct Case {
        const char* values[4];  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; null: unset
        const char* folder;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, "fr_FR.UTF-8"}, "locale/french"},
        {{"de:en", nullptr, nullptr, "fr_FR.UTF-8"}, "locale/german"},
        {{"", "es_ES", nullptr, "fr_FR"}, "locale/spanish"},  // an empty variable is skipped
        {{nullptr, nullptr, "ja_JP.eucJP@x", nullptr}, "locale/japanese"},
        {{nullptr, "C", nullptr, "fr_FR"}, "locale/english"},
        {{nullptr, nullptr, nullptr, "pt_BR.UTF-8"}, "locale/english"},
        {{nullptr, nullptr, nullptr, nullptr}, "locale/english"},
    };
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        LocaleEnvironment::Set(c.values);
        EXPECT_STREQ(GameProcessiOS::GetLocale().GetBuffer(), c.folder) << (c.values[3] ? c.values[3] : "-");
    }
}

// The start-up's loader, set up under the player's language, reads the game's settings and
// texts from that language's folder of the real pack: what the loading screen then shows.
TEST(Controller, TheStartUpLoaderReadsTheTextsOfThePlayersLanguage) {
    struct Case {
        const char* values[4];  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; null: unset
        const wchar_t* noScore;
    };
    const Case cases[] = {
        {{"fr", nullptr, nullptr, "en_GB.UTF-8"}, L"Pas encore de score"},
        {{nullptr, nullptr, nullptr, "C"}, L"No score yet"},
    };
    LocaleEnvironment environment;
    GameProcessiOS controller;
    controller.Init();
    ResourceLoader* loader = ResourceLoader::Instance();
    XmlDocument script{CString<wchar_t>(
        L"<Resources><Resource type=\"raw\" name=\"xml_settings\" path=\"settings.xml\"/></Resources>")};
    ResourceScript settings;
    settings.Parse(script.GetRoot());
    for (const Case& c : cases) {
        LocaleEnvironment::Set(c.values);
        u8 key[PackKey::kMaxKeyLength];
        const i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
        ASSERT_GT(keyLength, 0);
        controller.PrepareResources(TESSAM_BINARY_DIR "/media/media_ios.pack", key, keyLength);
        loader->LoadResources(settings, LOAD_INLINE, nullptr);
        ASSERT_TRUE(GameData::Instance()->Reload()) << GameData::Instance()->GetError().GetBuffer();
        EXPECT_STREQ(GameStrings::Instance()->Get(L"NoScore").GetBuffer(), c.noScore)
            << (c.values[0] ? c.values[0] : "-");
        loader->UnloadResources(settings);
    }
}

// The application's end cancels a load still under way rather than wait for all of it: the
// loading thread lets go at its next resource (here, one held until the cancel) and the
// termination's wait for it ends.
TEST(Controller, TerminationCancelsALoadUnderWay) {
    static std::atomic<bool> held{false};
    struct Hold {
        static void Until(void* loader) {
            held = true;
            static_cast<ResourceLoader*>(loader)->WaitForCancel();
        }
    };
    GameProcessiOS controller;
    controller.Init();
    ResourceLoader* loader = ResourceLoader::Instance();
    loader->SetEntryHook(&Hold::Until, loader);
    XmlDocument xml{CString<wchar_t>(L"<Resources><Resource type=\"raw\" name=\"never\"/></Resources>")};
    ResourceScript script;
    script.Parse(xml.GetRoot());
    DefaultCallback callback;
    loader->LoadResources(script, LOAD_THREADED, &callback);
    while (!held)  // the sign: the loading thread is held at its first resource
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    controller.AppWillTerminate();
    EXPECT_TRUE(loader->IsLoadingCancelled());
    EXPECT_EQ(loader->GetTaskCount(), 0);
    EXPECT_EQ(loader->FindResource("never"), nullptr);
    loader->SetEntryHook(nullptr, nullptr);
}

// A redraw under a message box: the engine's error (what stops a game, whose box may be the one
// up) ends the redraws; any other exception is a fault of its own and is not swallowed.
TEST(ShellRedraw, OnlyTheEnginesErrorIsTakenAsAGameThatCannotDrawAgain) {
    struct Case {
        const char* what;
        std::function<void()> redraw;
        bool drawn;
        bool passesOn;
    };
    const Case cases[] = {
        {"drawn", [] {}, true, false},
        {"the engine's failure", [] { ThrowFailure("Tessam/Graphics/OpenGL/TextureGL", 1, "no texture"); },
         false, false},
        {"the engine's exception", [] { ThrowException("Tessam/Resources/ResourceLoader", 2, "no entry"); },
         false, false},
        {"a standard exception", [] { throw std::runtime_error("a fault"); }, false, true},
        {"anything else", [] { throw 7; }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool drawn = false, passedOn = false;
        try {
            drawn = ShellApp_Redraw(c.redraw);
        } catch (...) {
            passedOn = true;
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(passedOn, c.passesOn);
    }
}

}  // namespace
