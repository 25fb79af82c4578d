// The service clients at exit: once StopServiceClients returns, no client's thread answers
// through the game's callbacks any more (the monitors may then go), while what the game asked
// for before the stop is still answered.
#include "BridgeTestSupport.h"

#include "Platform/Services/AdProvider.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/AppLayerImpl.h"
#include "Services/FacebookLib.h"
#include "Services/QelAdKit.h"
#include "Services/QelCloud.h"
#include "Services/QelGameCenter.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Counts the login answers it is given; the count outlives the callback.
class CountingLogin : public FacebookLibCallback {
public:
    explicit CountingLogin(std::atomic<int>* answers) : m_answers(answers) {}
    void OnLoggedOut() override { (*m_answers)++; }
    void OnLoggedIn() override { (*m_answers)++; }
    void OnUserInfo() override { (*m_answers)++; }
    void OnScore() override {}
    void OnLeaderboard() override {}
    void OnFriends() override {}

private:
    std::atomic<int>* m_answers;
};

class CountingReports : public QelGameCenterCallback {
public:
    void OnAchievementReported(const CString<wchar_t>&, bool) override {}
    void OnScoreReported(const CString<wchar_t>&, bool ok) override { (ok ? reported : failed)++; }
    std::atomic<int> reported{0}, failed{0};
};

CloudObject Record(const wchar_t* userId) {
    CloudObject r;
    r.className = L"UserData";
    r.Add(L"userid", userId);
    r.Add(L"bestscore", L"120");
    return r;
}

class StoppingAtExit : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        FacebookLib::Instance()->ResetForTests(&social);
        QelCloud::Instance()->ResetForTests(nullptr);
        QelGameCenter::Instance()->ResetForTests(nullptr);
        ads.SetScript("cash-menu", plat::ScriptedAdProvider::Script());
        QelAdKitObject::sharedInstance()->Reset();
        QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "0123456789abcdef0123456789abcdef", &ads);
    }
    void TearDown() override {
        FacebookLib::Instance()->ResetForTests(nullptr);
        QelCloud::Instance()->ResetForTests(nullptr);
        QelGameCenter::Instance()->ResetForTests(nullptr);
        QelAdKitObject::sharedInstance()->Reset();
        QelAdKitObject::sharedInstance()->Initialize(AdHostView(), "", nullptr);
        BridgeTest::TearDown();
    }
    plat::LocalSocialProvider social;
    plat::ScriptedAdProvider ads;
};

// What the logs showed at exit: a login answer given while the monitor it goes to is being
// destroyed. Answers still held back when the stop comes are dropped, whatever releases them.
TEST_F(StoppingAtExit, AnswersHeldBackAtTheStopNeverReachTheGame) {
    WriteFile("social.json", R"({"login": "success", "user": {"id": "7", "first_name": "Ana"}})");
    std::atomic<int> answers{0};
    auto* monitor = new CountingLogin(&answers);
    social.HoldAnswers(true);
    FacebookLib::Instance()->CreateNewSession();
    FacebookLib::Instance()->Login(false, monitor);
    ads.HoldAnswers();
    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    ASSERT_EQ(QelAdKit::Instance()->GetAd(L"cash-menu").state, 1);

    StopServiceClients();
    delete monitor;  // the game's globals go
    social.HoldAnswers(false);
    ads.ReleaseAnswers();
    bgwait::Idle(social);
    bgwait::Idle(ads);
    QelAdKit::Instance()->Update();
    EXPECT_EQ(answers.load(), 0);
    EXPECT_EQ(QelAdKit::Instance()->GetAd(L"cash-menu").state, 1) << "the ad's answer came after the stop";
}

// A save and a score report asked for just before the stop are answered before it returns;
// those asked for after it never are.
TEST_F(StoppingAtExit, WorkAskedBeforeTheStopIsAnsweredAndNothingAfter) {
    QelGameCenter::Instance()->AuthenticateLocalPlayer();
    bgwait::Idle(plat::GameNetwork_Shared());
    ASSERT_TRUE(QelGameCenter::Instance()->IsAuthenticated());
    CloudMonitor cloud;
    CountingReports reports;
    QelCloud::Instance()->Save(Record(L"42"), L"userid", &cloud);
    QelGameCenter::Instance()->ReportScore(L"alltime", 120, &reports);

    StopServiceClients();
    EXPECT_EQ(cloud.GetSaveState(), 2);
    EXPECT_EQ(reports.reported.load(), 1);

    QelCloud::Instance()->Save(Record(L"43"), L"userid", &cloud);
    QelGameCenter::Instance()->ReportScore(L"alltime", 150, &reports);
    bgwait::Idle(plat::ObjectStore_Shared());
    bgwait::Idle(plat::GameNetwork_Shared());
    EXPECT_EQ(cloud.GetSaveState(), 1) << "a save was answered after the stop";
    EXPECT_EQ(reports.reported.load() + reports.failed.load(), 1) << "a report was answered after the stop";
}

// A login answer the client is giving when the stop comes ends before the stop returns.
TEST_F(StoppingAtExit, TheAnswerBeingGivenEndsBeforeTheStopReturns) {
    struct Gate : CountingLogin {
        using CountingLogin::CountingLogin;
        void OnLoggedOut() override {
            std::unique_lock<std::mutex> hold(m);
            inside = true;
            cv.notify_all();
            cv.wait(hold, [&] { return open; });
            done = true;
        }
        std::mutex m;
        std::condition_variable cv;
        bool inside = false, open = false;
        std::atomic<bool> done{false};
    };
    std::atomic<int> answers{0};
    Gate gate(&answers);
    FacebookLib::Instance()->Login(false, &gate);  // no social.json: logged out
    {
        std::unique_lock<std::mutex> hold(gate.m);
        ASSERT_TRUE(gate.cv.wait_for(hold, std::chrono::seconds(60), [&] { return gate.inside; }));
    }
    bool doneAtReturn = false;
    std::thread stopper([&] {
        StopServiceClients();
        doneAtReturn = gate.done.load();
    });
    {
        std::lock_guard<std::mutex> hold(gate.m);
        gate.open = true;
        gate.cv.notify_all();
    }
    stopper.join();
    EXPECT_TRUE(doneAtReturn);
}

}  // namespace
