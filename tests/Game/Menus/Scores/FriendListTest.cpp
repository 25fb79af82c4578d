// The friends page on the service stand-ins: logged out, the login through the connect button,
// the merge of the social friend list with the friends' cloud records, the order, the pictures
// (fetched near the view, released far from it, freed with their record, never stored for a
// record that moved on), failed and empty cloud answers, bad social data, invites and logout.
#include "ScoresTestSupport.h"
#include "ScoresPictures.h"

#include "Game/Menus/FriendList.h"
#include "Game/State/Globals.h"
#include "Platform/Services/DataFolder.h"
#include "Services/FacebookLib.h"

#include <condition_variable>
#include <cstdint>
#include <sstream>

namespace {

struct Friend {
    std::string id, first, last;
};

std::string SocialJson(const std::vector<Friend>& friends, const std::string& extra = "") {
    std::ostringstream s;
    s << R"({"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund",
             "email": "ana@example.org"}, "pictures": "pics", "friends": [)";
    for (size_t i = 0; i < friends.size(); i++) {
        const Friend& f = friends[i];
        s << (i ? "," : "") << "{";
        if (!f.id.empty())
            s << R"("id": ")" << f.id << R"(", )";
        s << R"("first_name": ")" << f.first << "\"";
        if (!f.last.empty())
            s << R"(, "last_name": ")" << f.last << "\"";
        s << "}";
    }
    s << "]" << extra << "}";
    return s.str();
}

struct TextureMaker : IPictureTextureMaker {
    ITexture* MakePictureTexture(const u8*, i32 w, i32 h) override {
        return new FakeTexture(static_cast<u32>(w), static_cast<u32>(h));
    }
};

class FriendsPage : public ScoresTest {
protected:
    void SetUp() override {
        ScoresTest::SetUp();
        m_live = FakeTexture::s_live.load();
        FacebookLib::Instance()->SetTextureMaker(&m_maker);
        plat::MakeDirs0700(DataPath("pics"), nullptr);
        m_page = std::make_unique<FriendList>();
        m_page->Init(&m_vb, Vector3(-384, -220, 0), 768, 450);
        m_root.AddChild(m_page.get(), kUIAll);
        m_page->SetActive(true);
    }
    void TearDown() override {
        m_root.RemoveChild(m_page.get());
        // The page's stop waits for a picture still on its way, however long it takes: one left
        // behind would outlive the test's texture maker and count as a leak.
        m_page->GetAvatarLoader().SetStopWait(UINT32_MAX);
        m_page.reset();
        EXPECT_EQ(FakeTexture::s_live.load(), m_live) << "a picture leaked";
        ScoresTest::TearDown();
    }

    void Cloud(const std::string& userid, const std::string& best, const std::string& cash,
               const std::string& skin) {
        plat::StoredObject o;
        o.className = "UserData";
        o.AddDistinct("userid", userid);
        o.AddDistinct("bestscore", best);
        o.AddDistinct("cash", cash);
        o.AddDistinct("skin", skin);
        m_store->Create(o, [](std::string, std::string) {});
        bgwait::Idle(m_store);
    }

    // Presses the connect button and runs frames until the friends and their records are in.
    void Connect() {
        Frames(*m_page, 1);
        ASSERT_NE(m_page->FindChild(&m_page->GetConnectButton()), -1);
        Vector3 at = m_page->GetConnectButton().GetPosition();
        Tap(at.x, at.y);
        bgwait::Idle(m_social);
        Settle();
        ASSERT_EQ(m_page->GetConnection(), FriendList::kFriendsReceived);
    }

    // Frames until the cloud answered and the picture thread has nothing left to do: a frame
    // collects a finished picture and asks for the next one wanted, so a frame that leaves the
    // loader idle wanted none. Takes as long as the picture thread does.
    void Settle() {
        for (;;) {
            bgwait::Idle(m_store);
            Frames(*m_page, 1);
            if (m_page->GetQueryState() != 1 && !m_page->GetAvatarLoader().IsBusy())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::string> OrderNames() {
        std::vector<std::string> names;
        for (i32 i = 0; i < m_page->GetOrderCount(); i++)
            names.push_back(Narrow(m_page->GetOrdered(i).name));
        return names;
    }

    const FriendRecord* Find(const std::string& name) {
        for (i32 i = 0; i < m_page->GetRecordCount(); i++)
            if (Narrow(m_page->GetRecord(i).name) == name)
                return &m_page->GetRecord(i);
        return nullptr;
    }

    TextureMaker m_maker;
    std::unique_ptr<FriendList> m_page;
    int m_live = 0;
};

TEST_F(FriendsPage, LoggedOutShowsThePromptAndOnlyThePlayer) {
    SetRecords(1500, 80, 2);
    Frames(*m_page, 16);  // 0.2 s
    EXPECT_EQ(m_page->GetConnection(), FriendList::kLoggedOut);
    ASSERT_EQ(m_page->GetOrderCount(), 1);
    const FriendRecord& me = m_page->GetOrdered(0);
    EXPECT_EQ(Narrow(me.name), "You");
    EXPECT_EQ(me.kind, FriendRecord::kPlayer);
    EXPECT_EQ(me.best, 1500);
    EXPECT_EQ(me.skin, 2);
    EXPECT_EQ(m_page->GetNetworkLogo().GetShader(), 1);
    EXPECT_EQ(m_page->GetPrompt().GetShader(), 1);
    EXPECT_NE(m_page->FindChild(&m_page->GetConnectButton()), -1);
    EXPECT_EQ(m_page->FindChild(&m_page->GetInviteButton()), -1);
    // The page fades in, the list stays out although the player's record exists.
    EXPECT_NEAR(m_page->GetPageAlpha(), 1.0f, 1e-4f);
    EXPECT_EQ(m_page->GetListAlpha(), 0);
    // The player's row follows the saved records.
    SetRecords(1800, 80, 2);
    Frames(*m_page, 1);
    EXPECT_EQ(m_page->GetOrdered(0).best, 1800);
}

TEST_F(FriendsPage, LoginMergesTheFriendsWithTheirCloudRecordsInScoreOrder) {
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"},
                                         {"1002", "Cy", ""},
                                         {"", "Nobody", "Noid"},
                                         {"1003", "Di", "Fox"},
                                         {"42", "Ana", "Lund"}}));
    Cloud("1001", "500", "40", "2");
    Cloud("1003", " 800 ", "10", "99");  // blanks trimmed; skin 99 clamped to the last skin
    Cloud("42", "99999", "99999", "0");  // the player's own record does not change the player's row
    Cloud("1002", "lots", "-5", "x");    // unreadable values change nothing
    SetRecords(600, 70, 1);
    Connect();

    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"Di Fox", "Ana Lund", "Bo Berg", "Cy"}));
    const FriendRecord* di = Find("Di Fox");
    ASSERT_TRUE(di);
    EXPECT_EQ(di->best, 800);
    EXPECT_EQ(di->cash, 10);
    EXPECT_EQ(di->skin, 3);
    EXPECT_EQ(di->kind, FriendRecord::kFriend);
    const FriendRecord* me = Find("Ana Lund");
    ASSERT_TRUE(me);
    EXPECT_EQ(me->id, 42u);
    EXPECT_EQ(me->best, 600);
    EXPECT_EQ(me->cash, 70);
    EXPECT_EQ(Find("Cy")->best, 0);
    EXPECT_EQ(Find("Cy")->cash, 0);
    EXPECT_EQ(Find("Cy")->skin, 0);

    // Rows: rank, name, score or "No score", cash only with a best score.
    const FriendRecord* cy = Find("Cy");
    ASSERT_TRUE(cy && cy->row && di->row);
    EXPECT_EQ(Narrow(di->row->rankText.GetText()), "1.");
    EXPECT_EQ(Narrow(di->row->scoreText.GetText()), "800");
    EXPECT_EQ(di->row->scoreText.GetTextColor(), 0xFF46C9FFu);
    EXPECT_EQ(Narrow(di->row->cashText.GetText()), "10");
    EXPECT_EQ(Narrow(cy->row->scoreText.GetText()), "No score");
    EXPECT_EQ(Narrow(cy->row->cashText.GetText()), "");
    EXPECT_EQ(Narrow(cy->row->rankText.GetText()), "4.");
    EXPECT_EQ(me->row->scoreText.GetTextColor(), 0xFFFFD146u);

    // Logged in: the prompt goes, the invite button comes, the list fades in.
    EXPECT_EQ(m_page->GetNetworkLogo().GetShader(), 0);
    EXPECT_EQ(m_page->FindChild(&m_page->GetConnectButton()), -1);
    EXPECT_NE(m_page->FindChild(&m_page->GetInviteButton()), -1);
    Frames(*m_page, 160);
    EXPECT_GT(m_page->GetListAlpha(), 0.99f);
}

TEST_F(FriendsPage, CloudValuesOnlyEverRiseAndEqualScoresKeepThePlayerFirst) {
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"}}));
    Cloud("1001", "500", "40", "1");
    SetRecords(500, 10, 0);
    Connect();
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"Ana Lund", "Bo Berg"}));

    Cloud("1001", "300", "20", "2");  // a lower record of the same friend
    m_page->SetActive(false);
    m_page->SetActive(true);  // asked again
    Settle();
    const FriendRecord* bo = Find("Bo Berg");
    ASSERT_TRUE(bo);
    EXPECT_EQ(bo->best, 500);
    EXPECT_EQ(bo->cash, 40);
    EXPECT_EQ(bo->skin, 2);  // the skin follows the latest record

    Cloud("1001", "900", "50", "0");
    m_page->SetActive(false);
    m_page->SetActive(true);
    Settle();
    EXPECT_EQ(Find("Bo Berg")->best, 900);
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"Bo Berg", "Ana Lund"}));
}

TEST_F(FriendsPage, AFailedCloudQueryIsLoggedAndAskedAgainLater) {
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"}}));
    Cloud("1001", "700", "5", "0");
    m_store->InjectFailure(plat::StoreOp::Query, "store offline", 1);
    Connect();
    EXPECT_TRUE(LogContains("FRIENDS: the friends' cloud records could not be read"));
    EXPECT_EQ(Find("Bo Berg")->best, 0);
    EXPECT_EQ(m_page->GetQueryState(), 0);
    Frames(*m_page, 300);  // 3.75 s: still waiting
    bgwait::Idle(m_store);
    Frames(*m_page, 1);
    EXPECT_EQ(Find("Bo Berg")->best, 0);
    Frames(*m_page, 100);  // past 5 s: asked again
    Settle();
    EXPECT_EQ(Find("Bo Berg")->best, 700);
    EXPECT_EQ(LogCount("could not be read"), 1);
}

TEST_F(FriendsPage, AnEmptyCloudLeavesEveryFriendWithoutAScore) {
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"}, {"1002", "Cy", "Dahl"}}));
    Connect();
    for (const char* name : {"Bo Berg", "Cy Dahl"}) {
        const FriendRecord* f = Find(name);
        ASSERT_TRUE(f && f->row) << name;
        EXPECT_EQ(f->best, 0);
        EXPECT_EQ(Narrow(f->row->scoreText.GetText()), "No score");
    }
}

TEST_F(FriendsPage, PicturesArriveForTheRowsAndABadPictureIsAskedForOnce) {
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"}, {"1002", "Cy", "Dahl"}}));
    WriteFile("pics/1001.tga", Tga(200, 10, 10));
    WriteFile("pics/1002.png", "this is not a picture");
    WriteFile("pics/42.tga", Tga(10, 200, 10));
    Connect();
    for (int i = 0; i < 10; i++)
        Settle();
    EXPECT_NE(Find("Bo Berg")->avatar, nullptr);
    EXPECT_NE(Find("Ana Lund")->avatar, nullptr);
    EXPECT_EQ(Find("Cy Dahl")->avatar, nullptr);
    EXPECT_TRUE(Find("Cy Dahl")->pictureFailed);
    EXPECT_EQ(LogCount("FRIENDS: a profile picture could not be loaded"), 1);
    Frames(*m_page, 50);
    EXPECT_EQ(LogCount("FRIENDS: a profile picture could not be loaded"), 1);
    // The row shows the picture, scaled to the row height.
    const FriendRecord* bo = Find("Bo Berg");
    ASSERT_TRUE(bo->row);
    EXPECT_EQ(bo->row->avatar.GetAnimation().texture, bo->avatar);
    EXPECT_NEAR(bo->row->avatar.GetScale()[0], 80.0f / 256.0f, 1e-6f);
    EXPECT_EQ(FakeTexture::s_live.load(), m_live + 2);
}

TEST_F(FriendsPage, AFriendWhoLeavesFreesTheRecordAndItsPictureForTheNextNewFriend) {
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"}, {"1002", "Cy", "Dahl"}}));
    WriteFile("pics/1001.tga", Tga(200, 10, 10));
    WriteFile("pics/1002.tga", Tga(10, 10, 200));
    WriteFile("pics/1003.tga", Tga(10, 200, 200));
    Connect();
    for (int i = 0; i < 10; i++)
        Settle();
    ASSERT_NE(Find("Bo Berg")->avatar, nullptr);
    ASSERT_NE(Find("Cy Dahl")->avatar, nullptr);
    i32 records = m_page->GetRecordCount();
    int live = FakeTexture::s_live.load();

    // The network's list is read again: Bo left, Eve joined.
    FacebookLib::Instance()->ResetForTests(&m_social);
    Frames(*m_page, 1);  // no friends for now: both records free, their pictures gone
    EXPECT_EQ(FakeTexture::s_live.load(), live - 2);
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"Ana Lund"}));
    WriteFile("social.json", SocialJson({{"1002", "Cy", "Dahl"}, {"1003", "Eve", "Ek"}}));
    FacebookLib::Instance()->Login(false, &gFacebookMonitor);
    bgwait::Idle(m_social);
    for (int i = 0; i < 10; i++)
        Settle();
    EXPECT_EQ(m_page->GetRecordCount(), records);  // the free slots were reused
    const FriendRecord* eve = Find("Eve Ek");
    ASSERT_TRUE(eve);
    EXPECT_EQ(eve->id, 1003u);
    EXPECT_NE(eve->avatar, nullptr);
    EXPECT_EQ(Find("Bo Berg"), nullptr);
}

// A fetch that waits at a gate, so the test can change the list while a picture downloads.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int started = 0;
    static ITexture* Fetch(u64, void* p) {
        Gate& g = *static_cast<Gate*>(p);
        std::unique_lock<std::mutex> lock(g.m);
        g.started++;
        g.cv.notify_all();
        g.cv.wait(lock, [&] { return g.open; });
        return new FakeTexture();
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// However the test ends, the gate opens and the picture thread is gone before the gate is.
struct GateCloser {
    Gate& gate;
    AvatarLoader& loader;
    ~GateCloser() {
        gate.Open();
        loader.SetStopWait(UINT32_MAX);
        loader.Stop();
    }
};

TEST_F(FriendsPage, APictureIsStoredOnlyWhileItsRecordStillBelongsToThatFriend) {
    Gate gate;
    GateCloser closer{gate, m_page->GetAvatarLoader()};
    m_page->GetAvatarLoader().SetFetchFunction(&Gate::Fetch, &gate);
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"}}));
    Frames(*m_page, 1);
    FacebookLib::Instance()->Login(false, &gFacebookMonitor);
    bgwait::Idle(m_social);
    {
        std::unique_lock<std::mutex> lock(gate.m);
        // Frames run until the first picture (the player's) is downloading, and while it does:
        // the lock is free.
        while (gate.started == 0) {
            lock.unlock();
            ASSERT_TRUE(m_page->GetAvatarLoader().GetLock().TryLock());
            m_page->GetAvatarLoader().GetLock().Unlock();
            Frames(*m_page, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        }
        ASSERT_EQ(gate.started, 1);
    }
    // The player logs out while the picture is on its way; the record is the player's again.
    FacebookLib::Instance()->EndSession();
    Frames(*m_page, 1);
    EXPECT_EQ(Narrow(m_page->GetRecord(0).name), "You");
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return m_page->GetAvatarLoader().GetFetchCount() == 1; }));
    Frames(*m_page, 3);
    EXPECT_EQ(m_page->GetRecord(0).avatar, nullptr);
    EXPECT_EQ(FakeTexture::s_live.load(), m_live);  // deleted, not stored
}

TEST_F(FriendsPage, InviteSendsTheRequestToEveryFriendAndLogsTheEvent) {
    WriteFile("social.json", SocialJson({{"1003", "Di", "Fox"}, {"1001", "Bo", "Berg"}}));
    SetRecords(10, 0, 0, 120);
    Connect();
    Vector3 at = m_page->GetInviteButton().GetPosition();
    Tap(at.x, at.y);
    bgwait::Idle(m_social);
    EXPECT_EQ(m_social.LastSuggestions(), "1003,1001");
    bool logged = false;
    for (const auto& r : m_analytics.Records()) {
        if (r.type != "event" || r.name != "FacebookAddFriend")
            continue;
        logged = true;
        EXPECT_FALSE(r.timed);
        ASSERT_EQ(r.params.size(), 3u);
        EXPECT_EQ(r.params[0], (std::pair<std::string, std::string>{"RoundCount", "100-150"}));
        EXPECT_EQ(r.params[1].first, "AppRunTime");
        EXPECT_EQ(r.params[2].first, "TimeFromInstall");
    }
    EXPECT_TRUE(logged);
}

TEST_F(FriendsPage, LogoutFreesTheFriendsAndNamesThePlayerAgain) {
    WriteFile("social.json", SocialJson({{"1001", "Bo", "Berg"}}));
    Connect();
    ASSERT_EQ(m_page->GetOrderCount(), 2);
    FacebookLib::Instance()->EndSession();
    Frames(*m_page, 1);
    EXPECT_EQ(m_page->GetConnection(), FriendList::kLoggedOut);
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"You"}));
    EXPECT_EQ(m_page->GetRecord(0).id, FriendRecord::kNoId);
    EXPECT_EQ(m_page->GetNetworkLogo().GetShader(), 1);
    EXPECT_EQ(m_page->GetPlacement(), 2);
    Frames(*m_page, 40);  // 0.5 s: the list has faded out
    EXPECT_EQ(m_page->GetListAlpha(), 0);
}

TEST_F(FriendsPage, ALongListBindsOnlyPooledRowsAndKeepsPicturesNearTheView) {
    std::vector<Friend> many;
    for (int i = 0; i < 300; i++)
        many.push_back({std::to_string(5000 + i), "F" + std::to_string(i), "X"});
    WriteFile("social.json", SocialJson(many));
    m_page->GetAvatarLoader().SetFetchFunction([](u64, void*) -> ITexture* { return new FakeTexture(); },
                                               nullptr);
    Connect();
    for (int i = 0; i < 200; i++)
        Settle();
    auto count = [&](bool pictures) {
        int rows = 0, avatars = 0;
        for (i32 i = 0; i < m_page->GetRecordCount(); i++) {
            rows += m_page->GetRecord(i).row != nullptr;
            avatars += m_page->GetRecord(i).avatar != nullptr;
        }
        return pictures ? avatars : rows;
    };
    EXPECT_LE(count(false), m_page->GetRowCount());
    EXPECT_GT(count(false), 0);
    // Pictures only within 64 slots of the view.
    int near = count(true);
    EXPECT_GE(near, 60);
    EXPECT_LE(near, 70);

    // Scroll to the end with a series of drags: rows are rebound, far pictures released.
    for (int i = 0; i < 60; i++) {
        Press(0, 0);
        MoveTo(0, -700);
        Frames(*m_page, 1);
        Release();
        Frames(*m_page, 1);
    }
    for (int i = 0; i < 200; i++)
        Settle();
    EXPECT_LE(count(false), m_page->GetRowCount());
    const FriendRecord& last = m_page->GetOrdered(m_page->GetOrderCount() - 1);
    EXPECT_TRUE(last.visible);
    EXPECT_NE(last.row, nullptr);
    EXPECT_EQ(m_page->GetOrdered(0).avatar, nullptr);  // far above: released
    EXPECT_LE(count(true), 64 + 80 + 2);
}

}  // namespace
