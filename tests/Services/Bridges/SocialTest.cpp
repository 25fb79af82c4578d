// Social-network bridge over the local provider (social.json in the data folder), through
// the monitor: login outcomes, the user record, friends, invitations and pictures.
#include "BridgeTestSupport.h"

#include "Platform/Services/AlertService.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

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

class Social : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        FacebookLib::Instance()->ResetForTests(&provider);
    }
    void TearDown() override {
        bgwait::Idle(provider);
        FacebookLib::Instance()->EndSession();
        FacebookLib::Instance()->SetTextureMaker(nullptr);
        FacebookLib::Instance()->ResetForTests(nullptr);
        BridgeTest::TearDown();
    }
    void Login(bool allowUI = false) {
        FacebookLib::Instance()->CreateNewSession();
        FacebookLib::Instance()->Login(allowUI, &monitor);
        bgwait::Idle(provider);
    }
    plat::LocalSocialProvider provider;
    FacebookMonitor monitor;
};

TEST_F(Social, WithoutSocialJsonThePlayerStaysLoggedOut) {
    Login();
    EXPECT_EQ(monitor.GetLoginState(), 0);
    EXPECT_FALSE(FacebookLib::Instance()->IsLoggedIn());
    EXPECT_TRUE(LogContains("no social.json"));
    EXPECT_TRUE(LogContains("Facebook login failed"));
}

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
    const Case cases[] = {
        {"no file, at launch", nullptr, false, nullptr},
        {"no file, asked for", nullptr, true, "There is no social.json in it."},
        {"broken file", "{\"user\": ", true, "Its social.json is not valid JSON ("},
        {"usable file", kSocial, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ScriptedAlertResponder responder;
        plat::AlertService_Clear();
        plat::AlertService_SetResponder(&responder);
        remove(DataPath("social.json").c_str());
        if (c.file)
            WriteFile("social.json", c.file);
        Login(c.allowUI);
        plat::AlertService_Pump();
        std::vector<plat::AlertRequest> shown = responder.Shown();
        plat::AlertService_SetResponder(nullptr);
        plat::AlertService_Clear();
        FacebookLib::Instance()->EndSession();
        if (!c.problem) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        const std::string& text = shown[0].message;
        EXPECT_EQ(shown[0].title, "No social account");
        EXPECT_NE(text.find("social.json in the data folder " + DataDir() + ". " + c.problem),
                  std::string::npos)
            << text;
        for (const char* field :
             {"\"user\"", "\"id\"", "\"first_name\"", "\"last_name\"", "\"friends\"", "\"pictures\""})
            EXPECT_NE(text.find(field), std::string::npos) << field;
        EXPECT_EQ(shown[0].buttons.size(), 1u);
    }
}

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

    Login(true);  // again: nobody is added twice
    EXPECT_EQ(FacebookLib::Instance()->GetFriendCount(), 2);
    for (const std::string& l : LogLines()) {
        EXPECT_EQ(l.find("ana@example.org"), std::string::npos) << l;
        EXPECT_EQ(l.find("18446744073709551614"), std::string::npos) << l;
        EXPECT_EQ(l.find("1001"), std::string::npos) << l;
    }
}

TEST_F(Social, ResultsArriveOnTheClientThread) {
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
    provider.HoldAnswers(true);
    FacebookLib::Instance()->Login(false, &m);
    EXPECT_EQ(m.GetLoginState(), 0);  // nothing before the client answers
    provider.HoldAnswers(false);
    ASSERT_TRUE(WaitFor([&]() { return m.GetFriendsState() == 2; }));
    bgwait::Idle(provider);
    EXPECT_EQ(m.GetLoginState(), 2);
    EXPECT_FALSE(m.onMain);
    FacebookLib::Instance()->EndSession();
}

TEST_F(Social, OnlyTheSuccessStateLogsIn) {
    for (const char* outcome : {"failed", "cancelled", "closed", "something-new"}) {
        WriteFile("social.json", kSocial);
        Login();
        ASSERT_EQ(monitor.GetLoginState(), 2);
        std::string s = kSocial;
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

// A 2 x 2 uncompressed 32-bit TGA of one colour.
std::string Tga(u8 r, u8 g, u8 b, u8 a) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 2;
    t[14] = 2;
    t[16] = 32;
    t[17] = 0x28;
    for (int i = 0; i < 4; i++)
        t += std::string{(char)b, (char)g, (char)r, (char)a};
    return t;
}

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
    EXPECT_EQ(maker.first, (std::vector<u8>{100, 50, 25, 128}));

    Array<u8> pixels;
    ASSERT_TRUE(FacebookLib::Instance()->FetchPicturePixels(1001, pixels));
    ASSERT_EQ(pixels.GetCount(), 256 * 256 * 4);
    EXPECT_EQ(pixels[(255 * 256 + 255) * 4 + 3], 128);

    maker.fail = true;  // the texture cannot be made: null
    FacebookLib::Instance()->FetchPicture(1001, &out);
    EXPECT_EQ(out, nullptr);
}

// The shell takes its maker away at termination and then destroys it, while an abandoned picture
// download may still be making a texture with it: taking it away waits until that call is out,
// and later fetches no longer reach it.
TEST_F(Social, TakingTheMakerAwayWaitsForAFetchInsideIt) {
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
        maker.cv.wait(lock, [&] { return maker.calls == 1; });
    }
    std::atomic<bool> returned{false};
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
    FacebookLib::Instance()->FetchPicture(1001, &out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(maker.calls, 1);
}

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

// Profile pictures are outside data. These PNGs once stopped the whole game inside the
// picture decoder (an assertion on bad Huffman code lengths, a read past the buffer); now
// each is refused with an error and the game goes on. A sound picture still decodes.
TEST(PictureDecoding, DamagedPicturesAreRefusedNotFatal) {
    auto png = [](const std::string& idat, uint32_t w, uint32_t h) {
        auto chunk = [](const char* type, const std::string& body) {
            std::string c;
            for (int s = 24; s >= 0; s -= 8)
                c += (char)((body.size() >> s) & 0xFF);
            c += type;
            c += body;
            c += std::string(4, '\0');  // the decoder does not check CRCs
            return c;
        };
        std::string ihdr;
        for (uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8)
                ihdr += (char)((v >> s) & 0xFF);
        ihdr += std::string{8, 6, 0, 0, 0};
        return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) +
               chunk("IEND", "");
    };
    // A deflate block whose code-length codes are out of range.
    const std::string badLengths =
        std::string("\x78\x9c\x15\xc8\x2a\x01\x00\x30\x0c\xc3\xb0\x00\x2b\x30\x9f\x05", 16) +
        std::string("\x15\x7e\x9b\x7b\xe8\x51\x92\x7d\x23\x54\x25\x63\x08\x75\x2e\x30", 16) +
        std::string("\x84\xca\x45\x0d\xa1\xea\x03\x39\xc8\x23\x31\x35\xad\xbf\x59", 15);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"bad code lengths", png(badLengths, 4, 4)},
        {"cut stream", png(badLengths.substr(0, 6), 4, 4)},
        {"huge", png(badLengths, 100000, 100000)},
        {"not a picture", "hello"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> rgba;
        std::string error;
        EXPECT_FALSE(plat::DecodePictureRGBA(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                             c.bytes.size(), 8, 8, &rgba, &error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    const std::string tga = Tga(10, 20, 30, 255);
    std::vector<unsigned char> rgba;
    std::string error;
    ASSERT_TRUE(plat::DecodePictureRGBA(reinterpret_cast<const unsigned char*>(tga.data()), tga.size(), 4, 4,
                                        &rgba, &error))
        << error;
    EXPECT_EQ(rgba.size(), 4u * 4 * 4);
    EXPECT_EQ(rgba[0], 10);
    EXPECT_EQ(rgba[2], 30);
}
