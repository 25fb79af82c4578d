// The skater tests' world: settings, ramp, generators, records and sound trace.
#include "SimFixture.h"

#include "Game/Sim/Ramp.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Platform/Sound/SoundKit.h"
#include "Tessam/XML.h"

#include <cstdio>

namespace {

// The skins are picked by index in this order, so skin 2 is the stadium skin, and the String texts
// are what TrickTextOf is compared against in the tests.
const wchar_t kSettings[] =
    L"<Settings><Skins>"
    L"<Skin name=\"Rider\" res=\"skin0\" cash=\"0\" icon=\"0\" sex=\"male\"/>"
    L"<Skin name=\"Racer\" res=\"skin1\" cash=\"100\" icon=\"1\" sex=\"female\"/>"
    L"<Skin name=\"Stadium\" res=\"skin12\" cash=\"0\" icon=\"2\" sex=\"male\"/>"
    L"</Skins><Strings>"
    L"<String name=\"TooSoon\">Too soon</String><String name=\"TooLate\">Too late</String>"
    L"<String name=\"Perfect\">Perfect</String><String name=\"Good\">Good</String>"
    L"<String name=\"Decent\">Decent</String><String name=\"TutorialTap\">Tap</String>"
    L"</Strings></Settings>";

// The bottom edge of the game's screen: the visible screen is 1024 units tall centred on 0.
constexpr f32 kScreenBottom = 512.0f;

}  // namespace

// Each call seeds both generators with kSeed and resets the save records, so calling it again
// before skater.Init replays the same round from its start.
void SetUpSimWorld(i32 skin, bool tutorial) {
    XmlDocument settings;
    settings.Parse(kSettings, static_cast<i32>(wcslen(kSettings)));
    ASSERT_TRUE(GameData::Instance()->LoadFrom(settings)) << GameData::Instance()->GetError().GetBuffer();
    BuildRamp(kScreenBottom);
    gGameRNG.Seed(kSeed);
    gFastRNG.Seed(kSeed);

    SaveState* save = SaveState::Instance();
    UserData user = UserData::Defaults();
    user.skin = skin;
    save->SetUserData(user);
    StatData stat = StatData::Defaults();
    // A best of 0 ramps lets the tutorial run; 5 keeps it off.
    stat.bestRampCount = tutorial ? 0 : 5;
    save->SetStatData(stat);
    save->SetRoundData(RoundData::Defaults());
    // Set to a nonzero value, so a later reading of 0 shows that the round itself cleared it.
    ShakeClock = 10.0f;
    LandingQuality = 0;
    SlowMotionState = 0;
    // Emptying the trace makes SoundCount and SoundList see only the events posted after this
    // set-up.
    SoundKitClearTrace();
}

i32 SoundCount(u32 eventId) {
    i32 n = 0;
    for (const SoundKitTraceEntry& e : SoundKitTrace())
        if (e.kind == SoundKitTraceKind::Event && e.id == eventId)
            ++n;
    return n;
}

std::string SoundList() {
    std::string out;
    for (const SoundKitTraceEntry& e : SoundKitTrace()) {
        if (e.kind != SoundKitTraceKind::Event)
            continue;
        char id[16];
        // Each id is written as eight hex digits and a space, which is 9 characters and fits the
        // 16-byte buffer with its terminator.
        snprintf(id, sizeof(id), "%08X ", e.id);
        out += id;
    }
    return out;
}

std::wstring TrickTextOf(const Skater3& skater) {
    return std::wstring(skater.trickText.GetText().GetBuffer());
}
