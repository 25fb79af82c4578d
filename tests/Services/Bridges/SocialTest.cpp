// Social-network bridge over the local provider (social.json in the data folder), through
// the monitor: login outcomes, the user record, friends, invitations and pictures.
#include "../../Support/BuiltDecoder.h"
#include "BridgeTestSupport.h"

#include "Platform/Services/AlertService.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Each friends entry exercises one id rule. The quoted "1001" is kept. The unquoted
// 9223372036854775808 (2^63, one past the signed 64-bit maximum) is kept as an unsigned id. "-5"
// is dropped. 18446744073709551615, the largest 64-bit value, is dropped. "99999999999999999999"
// is dropped because it needs more than 64 bits. The second "1001" is a duplicate and is dropped.
// That leaves two friends. The user's id is the largest one still allowed. "pics" names the folder
// under the data folder where pictures are read by id, as in pics/1001.tga.
const char* kSocial = R"({
  "login": "success",
  "user": {"id": "18446744073709551614", "first_name": "Ana", "middle_name": "", "last_name": "Lund",
           "email": "ana@example.org", "birthday": "01/02/1990"},
  "friends": [
    {"id": "1001", "first_name": "Bo", "last_name": "Berg"},
    {"id": 9223372036854775808, "first_name": "Cy", "last_name": "\u00d6st"},
    {"id": "-5", "first_name": "Bad"},
    {"id": "18446744073709551615", "first_name": "NoOne"},
    {"id": "99999999999999999999", "first_name": "TooBig"},
    {"id": "1001", "first_name": "Bo again"}
  ],
  "pictures": "pics"
})";

// Every test reads social.json through the fixture's own local provider. The fixture hands that
// provider to the singleton before each test and takes it back after, so no test sees another's
// session or maker.
class Social : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Until this call the singleton has no provider of this test. Every login and fetch below
        // goes through the member provider.
        FacebookLib::Instance()->ResetForTests(&provider);
    }
    void TearDown() override {
        // Background answers are waited for before the session ends and the provider is detached.
        // The provider is a member, destroyed right after TearDown, so nothing may still be using
        // it.
        bgwait::Idle(provider);
        FacebookLib::Instance()->EndSession();
        // Test makers are locals of the test bodies, already gone by now. Clearing keeps the
        // singleton from holding a dangling pointer into the next test.
        FacebookLib::Instance()->SetTextureMaker(nullptr);
        FacebookLib::Instance()->ResetForTests(nullptr);
        BridgeTest::TearDown();
    }
    // Each login starts a fresh session and waits until the provider is idle, so the monitor's
    // states are final when the test reads them. allowUI false is the silent login at launch,
    // which raises no alert.
    void Login(bool allowUI = false) {
        FacebookLib::Instance()->CreateNewSession();
        FacebookLib::Instance()->Login(allowUI, &monitor);
        bgwait::Idle(provider);
    }
    // How many lines of the log say a picture could not be decoded.
    size_t CannotDecodeLines() {
        // The picture tests compare this with a running count, so each failed fetch must add
        // exactly one line.
        size_t lines = 0;
        for (const std::string& line : LogLines())
            lines += line.find("cannot decode") != std::string::npos;
        return lines;
    }
    plat::LocalSocialProvider provider;
    FacebookMonitor monitor;

private:
    BuiltDecoder m_decoder;
};

// Login state 0 is logged out and 2 is logged in, as the later tests show.
TEST_F(Social, WithoutSocialJsonThePlayerStaysLoggedOut) {
    Login();
    EXPECT_EQ(monitor.GetLoginState(), 0);
    EXPECT_FALSE(FacebookLib::Instance()->IsLoggedIn());
    EXPECT_TRUE(LogContains("no social.json"));
    EXPECT_TRUE(LogContains("Facebook login failed"));
}

// Three unreadable forms are tried in turn: a truncated object, 100 nested empty arrays (deeper
// than the parser allows), and a directory in place of the file. Each must leave the player logged
// out with its own log line.
TEST_F(Social, UnreadableSocialJsonIsAClearErrorAndLoggedOut) {
    WriteFile("social.json", "{\"login\": \"success\", \"user\": {\"id\": \"1\"");
    Login();
    EXPECT_EQ(monitor.GetLoginState(), 0);
    EXPECT_TRUE(LogContains("social.json is not valid (expected ',' or '}'"));
    WriteFile("social.json", std::string(100, '[') + std::string(100, ']'));
    Login();
    EXPECT_TRUE(LogContains("nesting too deep"));
    EXPECT_FALSE(FacebookLib::Instance()->IsLoggedIn());
    remove(DataPath("social.json").c_str());
    // A directory named social.json exists but cannot be read as a file.
    plat::MakeDirs0700(DataPath("social.json"), nullptr);  // cannot be read as a file
    Login();
    EXPECT_TRUE(LogContains("social.json (not a file)"));
    EXPECT_EQ(monitor.GetLoginState(), 0);
}

// The login the player asks for (with its view) tells where the account file goes and what it
// holds when there is none to use; the silent login at launch tells nothing.
TEST_F(Social, ALoginWithoutAUsableAccountFileTellsWhereItGoes) {
    struct Case {
        const char* name;
        const char* file;  // null: none
        bool allowUI;
        const char* problem;  // null: no alert
    };
    // Only a login asked for with its view, and with no file or a broken one, raises an alert. The
    // launch login and a usable file raise none.
    const Case cases[] = {
        {"no file, at launch", nullptr, false, nullptr},
        {"no file, asked for", nullptr, true, "There is no social.json in it."},
        {"broken file", "{\"user\": ", true, "Its social.json is not valid JSON ("},
        {"usable file", kSocial, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh responder per case, with the service cleared on both sides, keeps one case's
        // alerts from reaching another's list.
        plat::ScriptedAlertResponder responder;
        plat::AlertService_Clear();
        plat::AlertService_SetResponder(&responder);
        remove(DataPath("social.json").c_str());
        if (c.file)
            WriteFile("social.json", c.file);
        Login(c.allowUI);
        // Alerts reach the responder only when pumped, so Shown is read after this.
        plat::AlertService_Pump();
        std::vector<plat::AlertRequest> shown = responder.Shown();
        plat::AlertService_SetResponder(nullptr);
        plat::AlertService_Clear();
        // Without this, the usable file's session would carry into the next case.
        FacebookLib::Instance()->EndSession();
        if (!c.problem) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        const std::string& text = shown[0].message;
        EXPECT_EQ(shown[0].title, "No social account");
        // The message names the data folder, then the problem, then shows the fields a usable file
        // holds.
        EXPECT_NE(text.find("social.json in the data folder " + DataDir() + ". " + c.problem),
                  std::string::npos)
            << text;
        for (const char* field :
             {"\"user\"", "\"id\"", "\"first_name\"", "\"last_name\"", "\"friends\"", "\"pictures\""})
            EXPECT_NE(text.find(field), std::string::npos) << field;
        EXPECT_EQ(shown[0].buttons.size(), 1u);
    }
}

// Friends state 2 means the list was filled. Of kSocial's six friends only ids 1001 and 2^63
// survive, at indices 0 and 1.
TEST_F(Social, SuccessfulLoginFillsTheUserAndTheFriendsOnce) {
    WriteFile("social.json", kSocial);
    Login(true);
    EXPECT_EQ(monitor.GetLoginState(), 2);
    EXPECT_EQ(monitor.GetFriendsState(), 2);
    EXPECT_TRUE(FacebookLib::Instance()->IsLoggedIn());
    FacebookUser* me = FacebookLib::Instance()->RefUser();
    EXPECT_EQ(me->GetId(), ULLONG_MAX - 1);
    EXPECT_STREQ(me->GetEmail(), L"ana@example.org");
    EXPECT_STREQ(me->GetFirstName(), L"Ana");
    ASSERT_EQ(FacebookLib::Instance()->GetFriendCount(), 2);
    EXPECT_EQ(FacebookLib::Instance()->RefFriend(1)->GetId(), 9223372036854775808ull);
    EXPECT_STREQ(FacebookLib::Instance()->RefFriend(1)->GetLastName(), L"\u00d6st");
    EXPECT_EQ(FacebookLib::Instance()->RefFriend(2), nullptr);

    // A second successful login must not append the same two friends again.
    Login(true);  // again: nobody is added twice
    EXPECT_EQ(FacebookLib::Instance()->GetFriendCount(), 2);
    // The log must hold no email, user id or friend id.
    for (const std::string& l : LogLines()) {
        EXPECT_EQ(l.find("ana@example.org"), std::string::npos) << l;
        EXPECT_EQ(l.find("18446744073709551614"), std::string::npos) << l;
        EXPECT_EQ(l.find("1001"), std::string::npos) << l;
    }
}

TEST_F(Social, ResultsArriveOnTheClientThread) {
    // onMain latches true if either callback ever runs on the test's thread. The test expects both
    // to run on another thread.
    struct ThreadMonitor : FacebookMonitor {
        std::atomic<bool> onMain{false};
        std::thread::id main = std::this_thread::get_id();
        void OnUserInfo() override {
            onMain = onMain || std::this_thread::get_id() == main;
            FacebookMonitor::OnUserInfo();
        }
        void OnFriends() override {
            onMain = onMain || std::this_thread::get_id() == main;
            FacebookMonitor::OnFriends();
        }
    } m;
    WriteFile("social.json", kSocial);
    // With answers held, Login returns before any result, so the state is still 0. Releasing the
    // answers lets them arrive on the provider's side.
    provider.HoldAnswers(true);
    // Called directly with this monitor, without a new session or an idle wait, so the state can
    // be read while answers are held.
    FacebookLib::Instance()->Login(false, &m);
    EXPECT_EQ(m.GetLoginState(), 0);  // nothing before the client answers
    provider.HoldAnswers(false);
    // Friends come last, so once they arrive the login state is checked after the provider
    // settles.
    ASSERT_TRUE(WaitFor([&]() { return m.GetFriendsState() == 2; }));
    bgwait::Idle(provider);
    EXPECT_EQ(m.GetLoginState(), 2);
    EXPECT_FALSE(m.onMain);
    FacebookLib::Instance()->EndSession();
}

TEST_F(Social, OnlyTheSuccessStateLogsIn) {
    // Each round first logs in successfully, so a state of 0 afterwards proves the outcome logged
    // the player out rather than leaving the state as it was. "something-new" checks that an
    // unknown value counts as failure.
    for (const char* outcome : {"failed", "cancelled", "closed", "something-new"}) {
        WriteFile("social.json", kSocial);
        Login();
        ASSERT_EQ(monitor.GetLoginState(), 2);
        std::string s = kSocial;
        // "success" is 7 characters, and its first occurrence is the login value.
        s.replace(s.find("success"), 7, outcome);
        WriteFile("social.json", s);
        Login();
        EXPECT_EQ(monitor.GetLoginState(), 0) << outcome;
        EXPECT_EQ(monitor.GetFriendsState(), 0) << outcome;
        EXPECT_FALSE(FacebookLib::Instance()->IsLoggedIn()) << outcome;
    }
}

// Past 64 bits, or the largest 64-bit number, which the game keeps for "no user".
TEST_F(Social, UserWithoutAValidIdIsLoggedOut) {
    // 18446744073709551616 is 2^64, one past 64 bits. 18446744073709551615 is the reserved largest
    // value. Both are 20 digits, as is the id they replace, so the 20-character replace keeps the
    // file valid.
    for (const char* id : {"18446744073709551616", "18446744073709551615"}) {
        std::string s = kSocial;
        s.replace(s.find("18446744073709551614"), 20, id);
        WriteFile("social.json", s);
        Login();
        EXPECT_EQ(monitor.GetLoginState(), 0) << id;
        EXPECT_FALSE(FacebookLib::Instance()->IsLoggedIn()) << id;
        EXPECT_TRUE(LogContains("the user's id in social.json is not")) << id;
    }
}

TEST_F(Social, EndSessionReportsLoggedOut) {
    WriteFile("social.json", kSocial);
    Login();
    ASSERT_EQ(monitor.GetLoginState(), 2);
    FacebookLib::Instance()->EndSession();
    EXPECT_EQ(monitor.GetLoginState(), 0);
    EXPECT_FALSE(FacebookLib::Instance()->IsLoggedIn());
}

// An empty list sends nothing: no suggestions are recorded and no "Request Sent." line is logged.
TEST_F(Social, InvitationsWriteIdsUnsignedAndNeedAtLeastOne) {
    WriteFile("social.json", kSocial);
    Login();
    Array<u64> none;
    FacebookLib::Instance()->SendRequestTo(none, L"Play!");
    bgwait::Idle(provider);
    EXPECT_EQ(provider.LastSuggestions(), "");
    EXPECT_FALSE(LogContains("Request Sent."));
    Array<u64> ids;
    ids.Add(9223372036854775808ull);
    ids.Add(1);
    FacebookLib::Instance()->SendRequestTo(ids, L"Play!");
    bgwait::Idle(provider);
    // Ids are written in the order given, comma-separated, as unsigned decimals, so 2^63 does not
    // appear negative.
    EXPECT_EQ(provider.LastSuggestions(), "9223372036854775808,1");
    EXPECT_TRUE(LogContains("Request Sent."));
}

// Every invitation ends in an alert: who was invited, by name, or why nobody was.
TEST_F(Social, AnInvitationTellsItsOutcome) {
    struct Case {
        const char* result;  // request_result in social.json
        std::vector<u64> ids;
        const char* told;
    };
    const u64 cy = 9223372036854775808ull;
    // Two known friends are joined with "and". With more than two, the first two are named and the
    // rest counted: ids 7 and 8 are unknown, hence "2 more". A lone unknown id still counts as "1
    // friend". An empty list with a "sent" result explains that nobody was invited.
    const Case cases[] = {
        {"sent", {1001, cy}, "Invitation sent to Bo Berg and Cy \xc3\x96st."},
        {"sent", {cy, 1001, 7, 8}, "Invitation sent to Cy \xc3\x96st, Bo Berg and 2 more."},
        {"sent", {7}, "Invitation sent to 1 friend."},
        {"cancelled", {1001}, "The invitation was cancelled. Nobody was invited."},
        {"error", {1001}, "The invitation could not be sent (request failed). Nobody was invited."},
        {"sent", {}, "Nobody was invited: none of your friends is in your friend list here."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        std::string file = kSocial;
        // Inserted right after the opening brace, with a trailing comma, so the JSON stays valid.
        file.insert(1, std::string("\"request_result\": \"") + c.result + "\",");
        WriteFile("social.json", file);
        Login();
        plat::ScriptedAlertResponder responder;
        plat::AlertService_Clear();
        plat::AlertService_SetResponder(&responder);
        Array<u64> ids;
        for (u64 id : c.ids)
            ids.Add(id);
        FacebookLib::Instance()->SendRequestTo(ids, L"Play!");
        bgwait::Idle(provider);
        plat::AlertService_Pump();
        std::vector<plat::AlertRequest> shown = responder.Shown();
        plat::AlertService_SetResponder(nullptr);
        plat::AlertService_Clear();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Invite friends");
        EXPECT_EQ(shown[0].message, c.told);
    }
}

// The maker records the call count, the first pixel's four bytes and whether the size was 256 x
// 256. It returns its token's address as the texture, or null when fail is set. The test only
// compares that pointer and never uses it.
struct FakeMaker : IPictureTextureMaker {
    ITexture* MakePictureTexture(const u8* rgba, i32 w, i32 h) override {
        calls++;
        first.assign(rgba, rgba + 4);
        sizeOk = w == 256 && h == 256;
        return fail ? nullptr : reinterpret_cast<ITexture*>(&token);
    }
    int calls = 0;
    bool sizeOk = false, fail = false;
    std::vector<u8> first;
    int token = 0;
};

// A 2 x 2 picture of one colour.
std::string Tga(u8 r, u8 g, u8 b, u8 a) {
    return TgaPicture(2, 2, r, g, b, a);
}

// Id 5 has no file, and the file for 77 is not a picture. Both must leave out as it was, which the
// maker's address serves to show.
TEST_F(Social, PictureFetchDownToPremultipliedPixels) {
    WriteFile("social.json", kSocial);
    Login();
    plat::MakeDirs0700(DataPath("pics"), nullptr);
    WriteFile("pics/1001.tga", Tga(200, 100, 50, 128));
    WriteFile("pics/77.png", "not a picture");
    FakeMaker maker;
    FacebookLib::Instance()->SetTextureMaker(&maker);

    ITexture* before = reinterpret_cast<ITexture*>(&maker);
    ITexture* out = before;
    FacebookLib::Instance()->FetchPicture(5, &out);  // 404: untouched
    EXPECT_EQ(out, before);
    FacebookLib::Instance()->FetchPicture(77, &out);  // not an image: untouched
    EXPECT_EQ(out, before);
    EXPECT_EQ(maker.calls, 0);

    FacebookLib::Instance()->FetchPicture(1001, &out);
    EXPECT_EQ(out, reinterpret_cast<ITexture*>(&maker.token));
    EXPECT_EQ(maker.calls, 1);
    EXPECT_TRUE(maker.sizeOk);
    // Premultiplied by alpha 128: 200*128/255 is about 100.4, giving 100; 100 gives 50; 50 gives
    // 25; alpha stays 128.
    EXPECT_EQ(maker.first, (std::vector<u8>{100, 50, 25, 128}));

    Array<u8> pixels;
    ASSERT_TRUE(FacebookLib::Instance()->FetchPicturePixels(1001, pixels));
    ASSERT_EQ(pixels.GetCount(), 256 * 256 * 4);
    // The 2 x 2 source becomes 256 x 256. This is the alpha byte of the bottom-right pixel, so the
    // scaled picture keeps the source's alpha to its last corner.
    EXPECT_EQ(pixels[(255 * 256 + 255) * 4 + 3], 128);

    // Unlike a decode failure, a maker failure sets out to null instead of leaving it.
    maker.fail = true;  // the texture cannot be made: null
    FacebookLib::Instance()->FetchPicture(1001, &out);
    EXPECT_EQ(out, nullptr);
}

// A decoder that cannot be started, fails, hangs (the game's wait is cut to 2 s for it), is ended
// by its processor-time limit or answers in part: the picture stays the placeholder, and the log has
// one line saying why. The others run under the game's own wait, which no loaded machine reaches.
// A hung decoder is ended, not left behind.
TEST_F(Social, APictureTheDecoderCannotDecodeStaysThePlaceholder) {
    WriteFile("social.json", kSocial);
    Login();
    plat::MakeDirs0700(DataPath("pics"), nullptr);
    WriteFile("pics/1001.tga", Tga(200, 100, 50, 128));
    FakeMaker maker;
    FacebookLib::Instance()->SetTextureMaker(&maker);
    // The hung decoder sleeps as a program of a name of its own, found by it among the processes.
    const std::string sleeper = DataPath("hung-decoder");
    // Run through this link, sleep's first argument is the link path. The /proc scan below matches
    // it there.
    ASSERT_EQ(symlink("/bin/sleep", sleeper.c_str()), 0);
    constexpr int kHangBound = 2;
    struct Case {
        const char* what;
        std::string script;  // the stand-in decoder; empty: none
        std::string line;
        // Only the hang case shortens the wait, to kHangBound, so the others run under the game's
        // own limit.
        int bound = plat::kPictureTimeLimitSeconds;  // how long the game waits for it
    };
    const Case cases[] = {
        {"missing", "", "cannot start " + DataPath("missing") + " (No such file or directory)"},
        {"crashes", "cat > /dev/null; kill -SEGV $$", "the decoder failed on it"},
        {"hangs", "exec '" + sleeper + "' 600", "the decoder took longer than 2 s", kHangBound},
        {"spends its processor time", "ulimit -c 0; cat > /dev/null; kill -XCPU $$",
         "the decoder used more than 10 s of processor time"},
        {"half an answer", "cat > /dev/null; printf '\\002\\0\\0\\0\\002\\0\\0\\0abcd'",
         "the decoder's answer is not whole"},
    };
    size_t failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first case begins with 'm'. It points at a program never written, so starting
        // it fails. The others run the script written just below.
        const std::string program = DataPath(c.what[0] == 'm' ? "missing" : "decoder.sh");
        if (!c.script.empty()) {
            // "crashes" kills its own shell with SIGSEGV after reading its input. The
            // processor-time case sends SIGXCPU with core dumps off.
            WriteFile("decoder.sh", "#!/bin/sh\n" + c.script + "\n");
            ASSERT_EQ(chmod(program.c_str(), 0700), 0);
        }
        plat::DecodePicture_SetProgram(program, c.bound);
        ITexture* before = reinterpret_cast<ITexture*>(&maker);
        ITexture* out = before;
        FacebookLib::Instance()->FetchPicture(1001, &out);
        // The program is set back with an empty path before the checks, so a failed expectation
        // does not carry it to the next case.
        plat::DecodePicture_SetProgram("");
        EXPECT_EQ(out, before);
        EXPECT_EQ(maker.calls, 0);
        EXPECT_EQ(CannotDecodeLines(), ++failures);
        EXPECT_TRUE(LogContains("SOCIAL: cannot decode the picture: " + c.line));
    }
    std::string left;
    // A process whose first NUL-separated argument is the link path is the hung decoder. Any such
    // process's id is listed.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string command;
        if (std::getline(cmdline, command, '\0') && command == sleeper)
            left += " " + entry.path().filename().string();
    }
    EXPECT_EQ(left, "") << "the hung decoder was left running";
}

// A friend's picture whose header claims more than the limit (sides that made the decoder grow
// past a gigabyte, or wrap its byte count and overrun its memory) is refused by the real decoder
// at once: the picture stays the placeholder and the log has one line saying why.
TEST_F(Social, AHostileHeaderStaysThePlaceholderWithOneLine) {
    WriteFile("social.json", kSocial);
    Login();
    plat::MakeDirs0700(DataPath("pics"), nullptr);
    FakeMaker maker;
    FacebookLib::Instance()->SetTextureMaker(&maker);
    // Writes v as four little-endian bytes.
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    // A 54-byte BMP header: a 14-byte file header with pixel offset 54, then a 40-byte info
    // header. The info header holds width, height, 1 plane and 24 bits per pixel, padded with 24
    // zero bytes.
    auto bmp = [&](uint32_t w, uint32_t h) {
        return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(w) + le32(h) +
               std::string{1, 0, 24, 0} + std::string(24, '\0');
    };
    std::string tga = Tga(1, 1, 50, 128);
    // In a TGA header, bytes 12 to 15 are the little-endian width and height, so both become
    // 65535.
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);
    // 32767 x 32767 at three bytes a pixel is over 3 GB. 65536 x 16385 is 1073807360 pixels; at
    // four bytes each that is 4295229440, which wraps in 32 bits to 262144.
    const std::pair<const char*, std::string> cases[] = {
        {"BMP 32767 x 32767", bmp(32767, 32767)},
        {"BMP 65536 x 16385", bmp(65536, 16385)},
        {"TGA 65535 x 65535", tga},
    };
    size_t failures = 0;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteFile("pics/1001.tga", bytes);
        ITexture* before = reinterpret_cast<ITexture*>(&maker);
        ITexture* out = before;
        FacebookLib::Instance()->FetchPicture(1001, &out);
        EXPECT_EQ(out, before);
        EXPECT_EQ(maker.calls, 0);
        EXPECT_EQ(CannotDecodeLines(), ++failures);
        EXPECT_TRUE(LogContains("SOCIAL: cannot decode the picture: picture too large"));
    }
}

// The shell takes its maker away at termination and then destroys it, while an abandoned picture
// download may still be making a texture with it: taking it away waits until that call is out,
// and later fetches no longer reach it.
TEST_F(Social, TakingTheMakerAwayWaitsForAFetchInsideIt) {
    // The maker counts the call and wakes the test, then blocks until open is set. usedWhileAway
    // records whether it was still running after the taker marked it away.
    struct GatedMaker : IPictureTextureMaker {
        ITexture* MakePictureTexture(const u8*, i32, i32) override {
            std::unique_lock<std::mutex> lock(m);
            calls++;
            cv.notify_all();
            cv.wait(lock, [&] { return open; });
            usedWhileAway = usedWhileAway || away;
            return nullptr;
        }
        std::mutex m;
        std::condition_variable cv;
        int calls = 0;
        bool open = false, away = false, usedWhileAway = false;
    } maker;
    WriteFile("social.json", kSocial);
    Login();
    plat::MakeDirs0700(DataPath("pics"), nullptr);
    WriteFile("pics/1001.tga", Tga(200, 100, 50, 128));
    FacebookLib::Instance()->SetTextureMaker(&maker);
    std::thread fetcher([] {
        ITexture* out = nullptr;
        FacebookLib::Instance()->FetchPicture(1001, &out);
    });
    {
        std::unique_lock<std::mutex> lock(maker.m);
        // Waits until the fetch is inside the maker, so the taker starts while the maker is in
        // use.
        maker.cv.wait(lock, [&] { return maker.calls == 1; });
    }
    std::atomic<bool> returned{false};
    // The taker marks away only after SetTextureMaker returns, under the maker's mutex. A call
    // still inside the maker would then see it.
    std::thread taker([&] {
        FacebookLib::Instance()->SetTextureMaker(nullptr);
        std::lock_guard<std::mutex> lock(maker.m);
        maker.away = true;  // from here on the shell may destroy it
        returned = true;
    });
    // It must not return while the fetch is inside the maker (a bounded look, not a measure).
    EXPECT_FALSE(WaitFor([&] { return returned.load(); }, 200)) << "the maker was taken away in use";
    {
        std::lock_guard<std::mutex> lock(maker.m);
        maker.open = true;
        maker.cv.notify_all();
    }
    fetcher.join();
    taker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(maker.usedWhileAway);
    ITexture* out = nullptr;
    // After removal a fetch yields null and never reaches the maker, so the call count stays 1.
    FacebookLib::Instance()->FetchPicture(1001, &out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(maker.calls, 1);
}

// Only plain decimal digits in 64 bits are accepted, with 0 allowed. Signs, exponents, spaces,
// hex, 21 digits, 2^64 and the reserved 18446744073709551615 are refused.
TEST(SocialIds, StrictUnsigned64BitText) {
    unsigned long long v = 0;
    EXPECT_TRUE(plat::ParseUserId("18446744073709551614", &v));
    EXPECT_EQ(v, ULLONG_MAX - 1);
    EXPECT_TRUE(plat::ParseUserId("0", &v));
    EXPECT_EQ(v, 0u);
    for (const char* bad : {"", "-1", "+1", "18446744073709551616", "18446744073709551615", "1e5", " 1",
                            "0x10", "123456789012345678901"})
        EXPECT_FALSE(plat::ParseUserId(bad, &v)) << bad;
}

}  // namespace
