// A fixed-step run's wait for the cloud store's and the game network's answers after a frame:
// every client of each kind is waited for, the one a test put in place of the process's own
// included, and what had not answered by the end of its wait is named, so the run can say it went
// on without it. A client is kept from answering by a job that holds its worker thread.
#include "BridgeTestSupport.h"

#include "../../Support/AnswerWaitChoice.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/WorkQueue.h"
#include "Services/AppLayerImpl.h"
#include "Services/QelCloud.h"
#include "Services/QelGameCenter.h"

#include <memory>
#include <string>

namespace {

class AnswerWait : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        QelCloud::Instance()->ResetForTests(nullptr);
        QelGameCenter::Instance()->ResetForTests(nullptr);
        // The held client never answers before its release: a short wait ends the same way as
        // the game's own, only sooner.
        plat::AnswerWait_SetMilliseconds(50);
    }
    void TearDown() override {
        plat::AnswerWait_SetMilliseconds(plat::kAnswerWaitMs);
        QelCloud::Instance()->ResetForTests(nullptr);
        QelGameCenter::Instance()->ResetForTests(nullptr);
        BridgeTest::TearDown();
    }
};

TEST_F(AnswerWait, WhatHadNotAnsweredByTheEndOfItsWaitIsNamed) {
    enum Held { kNone, kStore, kNetwork, kBoth, kPutInPlace };
    struct Case {
        const char* what;
        Held held;
        const char* unanswered;
    };
    const Case cases[] = {
        {"all answered", kNone, ""},
        {"the store held", kStore, "the cloud store"},
        {"the network held", kNetwork, "the game network"},
        {"both held", kBoth, "the cloud store and the game network"},
        {"a store a test put in place held", kPutInPlace, "the cloud store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<plat::ObjectStore> own;
        LateWorker late;
        if (c.held == kStore || c.held == kBoth)
            plat::ObjectStore_Shared()->Fetch("nobody", late.Hold());
        if (c.held == kNetwork || c.held == kBoth)
            plat::GameNetwork_Shared()->ReportScore("alltime", 1, late.Hold());
        if (c.held == kPutInPlace) {
            own = std::make_unique<plat::ObjectStore>(DataPath("own.db"));
            QelCloud::Instance()->ResetForTests(own.get());
            own->Fetch("nobody", late.Hold());
        }
        EXPECT_EQ(AwaitServiceAnswers(), c.unanswered);

        // Once they answer, the wait sees them answered.
        late.Release();
        plat::AnswerWait_SetMilliseconds(plat::kAnswerWaitMs);
        EXPECT_EQ(AwaitServiceAnswers(), "");
        plat::AnswerWait_SetMilliseconds(50);
        QelCloud::Instance()->ResetForTests(nullptr);
    }
}

}  // namespace
