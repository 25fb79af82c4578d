// Shared fixture of the scene tests (implementation).
#include "ScenesTestSupport.h"

#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/Reachability.h"
#include "Services/FacebookLib.h"
#include "Services/QelCloud.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sys/stat.h>

namespace {
// The fake time starts at one second rather than zero and only moves when a ManualClock advances
// it, so timers read a fixed, nonzero time.
std::atomic<u64> gNowNs{1000000000ull};
u64 NowNs() {
    return gNowNs.load();
}
}  // namespace

const char* const kFourSkinSettings =
    "<Settings><Skins>"
    "<Skin name=\"Ana\" res=\"skin0\" cash=\"0\" icon=\"0\" sex=\"female\"/>"
    "<Skin name=\"Bo\" res=\"skin1\" cash=\"100\" icon=\"1\"/>"
    "<Skin name=\"Cy\" res=\"skin2\" cash=\"500\" icon=\"2\"/>"
    "<Skin name=\"Stadium\" res=\"skin12\" cash=\"0\" icon=\"3\"/>"
    "</Skins><Strings>"
    "<String name=\"Leaderboard_alltime\">local.best</String>"
    "<String name=\"AppRating_URL\">https://example.org/#Rate_Path</String>"
    "<String name=\"Rate_Path\">rate</String>"
    "<String name=\"NotConnected_Title\">Offline</String>"
    "<String name=\"NotConnected_Msg\">No network.</String>"
    "<String name=\"MsgButton_Ok\">OK</String>"
    "</Strings></Settings>";

ManualClock::ManualClock() {
    // While this object lives, every CTimer<CLK_MACH> reads NowNs instead of the real clock; the
    // destructor hands the source back by passing null.
    Clock_SetNanosecondSource(&NowNs);
}
ManualClock::~ManualClock() {
    Clock_SetNanosecondSource(nullptr);
}
void ManualClock::Advance(f64 seconds) {
    // Adding 0.5 before truncating rounds to the nearest nanosecond, e.g. 1.0/60 s becomes
    // 16666667 ns rather than 16666666.
    gNowNs.fetch_add(static_cast<u64>(seconds * 1e9 + 0.5));
}
CTimer<CLK_MACH> ManualClock::Frame(f64 seconds) {
    // The timer is built before the clock moves and sampled after, so its measured duration equals
    // the advance exactly.
    CTimer<CLK_MACH> timer;
    Advance(seconds);
    timer.Sample();
    return timer;
}

void RecordingAppLayer::MessageBox(i32 alertId, const CString<wchar_t>& title,
                                   const CString<wchar_t>& message, const CString<wchar_t>& button) {
    // Each call becomes one string, e.g. "message 3 Offline|No network.|OK", so tests can compare
    // the whole sequence of calls.
    calls.push_back("message " + std::to_string(alertId) + " " + NarrowText(title) + "|" +
                    NarrowText(message) + "|" + NarrowText(button));
}

void RecordingAppLayer::OpenURL(const CString<wchar_t>& address) {
    calls.push_back("open " + NarrowText(address));
}

// Casts each wide code unit to char, keeping only its low byte, which is enough for the ASCII text
// these tests compare.
std::string NarrowText(const CString<wchar_t>& text) {
    std::string out;
    for (i32 k = 0; k < text.GetLength(); ++k)
        out.push_back(static_cast<char>(text[k]));
    return out;
}

void SceneTest::SetUp() {
    const char* base = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the XXXXXX in place, so it
    // needs a writable null-terminated copy.
    std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/skarvo-scenes-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    m_dir = buf.data();
    plat::DataFolder_SetOverride(m_dir);
    ASSERT_TRUE(SetDocumentsPath(m_dir.c_str()));
    // Every shared singleton is reset before the test so no state leaks in from the previous test;
    // the analytics sink and social provider point at this fixture's members.
    plat::ObjectStore_Reset();
    QelCloud::Instance()->ResetForTests(nullptr);
    plat::Reachability_SetMode(plat::ReachMode::Online);
    plat::Analytics_SetSink(&m_analytics);
    FacebookLib::Instance()->ResetForTests(&Social());
    SaveState::Instance()->Reset();
    SetGamePaused(false);
    RequestScene(0);
}

void PlainMediaTest::SetUp() {
    SceneTest::SetUp();
    ASSERT_EQ(mkdir((Dir() + "/media").c_str(), 0700), 0);
    // The start-up group names a single raw resource, settings.xml, so the raw maker alone can
    // load it.
    std::ofstream(Dir() + "/media/resources.xml") << "<Resources><Startup><Resource type=\"raw\" "
                                                     "name=\"xml_settings\" path=\"settings.xml\"/></Startup>"
                                                     "<LoadXML/></Resources>";
    ResourceLoader* loader = ResourceLoader::Instance();
    loader->SetPackPath("");
    loader->SetMediaFolder((Dir() + "/media").c_str());
    loader->SetBasePath("");
    loader->RegisterMaker("raw", &m_rawMaker);
    // Settings are written after the loader is configured; tests may call WriteSettings again to
    // replace them.
    WriteSettings(kFourSkinSettings);
}

void PlainMediaTest::TearDown() {
    // Loaded resources are dropped before the maker is unregistered, because m_rawMaker is
    // destroyed with the fixture.
    ResourceLoader::Instance()->UnloadAll();
    ResourceLoader::Instance()->RegisterMaker("raw", nullptr);
    SceneTest::TearDown();
}

void SceneTest::TearDown() {
    // Background work on the social provider and object store is drained first, so nothing writes
    // into the folder while services are reset or the directory is removed.
    bgwait::Idle(Social());
    if (plat::ObjectStore* store = plat::ObjectStore_Shared())
        bgwait::Idle(store);
    FacebookLib::Instance()->EndSession();
    FacebookLib::Instance()->ResetForTests(nullptr);
    QelCloud::Instance()->ResetForTests(nullptr);
    plat::ObjectStore_Reset();
    plat::Analytics_SetSink(nullptr);
    plat::DataFolder_SetOverride("");
    SetDocumentsPath("");
    SetGamePaused(false);
    RequestScene(0);
    // FTW_DEPTH visits files before their directory so each directory is empty when removed;
    // FTW_PHYS removes symlinks without following them.
    nftw(
        m_dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void SceneTest::WriteDataFile(const std::string& name, const std::string& content) const {
    std::ofstream(m_dir + "/" + name, std::ios::binary | std::ios::trunc) << content;
}

void PlainMediaTest::WriteSettings(const std::string& settingsXml) {
    // Unloading first makes the next start-up load read the new file instead of the cached
    // settings.
    ResourceLoader::Instance()->UnloadAll();
    std::ofstream(Dir() + "/media/settings.xml", std::ios::trunc) << settingsXml;
}

void SceneTest::LogIn() {
    WriteDataFile("social.json",
                  "{\"login\": \"success\", \"user\": {\"id\": \"4242\", \"first_name\": \"Ana\", "
                  "\"email\": \"ana@example.org\"}, \"friends\": []}");
    // The login waits on the background work before checking, so the monitor's state is final when
    // asserted.
    FacebookLib::Instance()->CreateNewSession();
    FacebookLib::Instance()->Login(false, &gFacebookMonitor);
    bgwait::Idle(Social());
    ASSERT_EQ(gFacebookMonitor.GetLoginState(), 2);
    ASSERT_TRUE(FacebookLib::Instance()->IsLoggedIn());
}

std::vector<plat::RecordingAnalytics::Record> SceneTest::Events(const std::string& name) const {
    std::vector<plat::RecordingAnalytics::Record> out;
    // Keeps only records of type "event" with the given name, in recorded order.
    for (const auto& r : m_analytics.Records())
        if (r.type == "event" && r.name == name)
            out.push_back(r);
    return out;
}
