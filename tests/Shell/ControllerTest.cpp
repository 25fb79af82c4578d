// The game-loop controller's own rules: when a resume begins a new session, and
// which locale folder the player's language selects.
#include "Shell/GameProcessiOS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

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
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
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
    std::string saved[4];
    bool had[4];
    for (int i = 0; i < 4; i++) {
        const char* v = getenv(names[i]);
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
    }
    for (const Case& c : cases) {
        for (int i = 0; i < 4; i++) {
            if (c.values[i])
                setenv(names[i], c.values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_STREQ(GameProcessiOS::GetLocale().GetBuffer(), c.folder) << (c.values[3] ? c.values[3] : "-");
    }
    for (int i = 0; i < 4; i++) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

}  // namespace
