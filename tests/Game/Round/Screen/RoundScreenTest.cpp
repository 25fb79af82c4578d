// Whole rounds on the real pack, headless: a scripted round from the start to the fall, the
// bookkeeping written at its end (cash, statistics, the save file), the summary with its new
// best and "RoundComplete", the share of a GIF that giflib reads back, the back button in every
// phase of a round, a failed GIF that is not shared, slow motion, and the replay's frame choice.
#include "RoundFixture.h"

#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Game/Round/RoundRules.h"
#include "Platform/Sound/SoundKit.h"
#include "Services/AppLayer.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/ValueFunctions.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string Narrow(const CString<wchar_t>& text) {
    std::string out;
    for (i32 i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return out;
}

std::string Decimal(i32 v) {
    return std::to_string(v);
}

std::string Bucket(i32 v, i32 lo, i32 hi, i32 width) {
    return BucketText(v, lo, hi, width, 0).GetBuffer();
}

std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == extension)
            out.push_back(entry.path().string());
    return out;
}

// What giflib reads back from a GIF file.
struct DecodedGif {
    int width = 0, height = 0, frames = 0;
    std::vector<int> delays;  // hundredths, per frame
    bool loopsForever = false;
    int distinctColours = 0;    // in the middle frame
    bool framesDiffer = false;  // first and middle frames differ somewhere
};

bool DecodeGif(const std::string& path, DecodedGif& out) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return false;
    bool ok = DGifSlurp(gif) == GIF_OK;
    if (ok) {
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        out.frames = gif->ImageCount;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb;
            out.delays.push_back(DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK ? gcb.DelayTime : -1);
        }
        const SavedImage& first = gif->SavedImages[0];
        for (int b = 0; b + 1 < first.ExtensionBlockCount; ++b) {
            const ExtensionBlock& app = first.ExtensionBlocks[b];
            const ExtensionBlock& data = first.ExtensionBlocks[b + 1];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3)
                out.loopsForever = data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
        const SavedImage& middle = gif->SavedImages[gif->ImageCount / 2];
        int pixels = middle.ImageDesc.Width * middle.ImageDesc.Height;
        std::set<int> colours(middle.RasterBits, middle.RasterBits + pixels);
        out.distinctColours = static_cast<int>(colours.size());
        out.framesDiffer = std::memcmp(first.RasterBits, middle.RasterBits, pixels) != 0;
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// Application services that only count what the game asked of them.
class RecordingAppLayer : public AppLayer {
public:
    i32 shares = 0, sounds = 0;
    bool shareWritten = true;  // what the share sheet answers
    void MessageBox(i32, const CString<wchar_t>&, const CString<wchar_t>&, const CString<wchar_t>&) override {
    }
    void QuestionBox(i32, const CString<wchar_t>&, const CString<wchar_t>&,
                     const ArrayFixed<CString<wchar_t>>&) override {}
    void PlaySystemSound(u32) override { ++sounds; }
    void EnableAccelerometer(bool) override {}
    void OpenURL(const CString<wchar_t>&) override {}
    bool Share(const CString<wchar_t>&, const CString<wchar_t>&, const void*, u32) override {
        ++shares;
        return shareWritten;
    }
};

}  // namespace

TEST_F(RoundTest, ScriptedRoundPaysTheCoinsRecordsTheBestAndSharesALoopingGif) {
    SaveState* save = SaveState::Instance();
    UserData user = *save->GetUserData();
    user.cash = 1000;
    user.roundCash = 200;
    save->SetUserData(user);
    StatData stat = *save->GetStatData();
    stat.bestScore = 3;
    stat.bestCash = 100000;  // stays: no round collects that many
    stat.roundsPlayed = 7;
    save->SetStatData(stat);

    SoundKitClearTrace();
    m_ui->Init(Buffer());
    EXPECT_EQ(m_ui->GetState(), GameUI::kStateStarting);
    EXPECT_GE(m_ui->GetExclaims(GameUI::kExclaimBummer).GetCount(), 2);
    EXPECT_GE(m_ui->GetExclaims(GameUI::kExclaimPass).GetCount(), 2);
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));

    PlayUntilSummary(6, 8);
    ASSERT_EQ(m_ui->GetState(), GameUI::kStateSummary);

    RoundData round = *save->GetRoundData();
    StatData after = *save->GetStatData();
    UserData userAfter = *save->GetUserData();
    ASSERT_GE(round.rampCount, 6);
    EXPECT_GT(round.coins, 0) << "the skater's landings pay coins";
    EXPECT_GT(round.score, stat.bestScore);
    EXPECT_NEAR(round.time, m_ui->GetRoundTime(), 1e-6);
    EXPECT_GT(round.time, 5.0f);

    // Cash grows by the round's coins; the session's rounds are counted.
    EXPECT_EQ(userAfter.cash, 1000 + round.coins);
    EXPECT_EQ(userAfter.roundCash, 200 + round.coins);
    EXPECT_EQ(userAfter.sessionRounds, 1);
    EXPECT_EQ(userAfter.roundCount, 1);

    // Statistics: a new best (reported to the leaderboard), the round's maxima.
    EXPECT_TRUE(m_ui->GetSummary().IsNewBest());
    EXPECT_EQ(after.bestScore, round.score);
    EXPECT_EQ(gScoreMonitor.score, round.score);
    EXPECT_EQ(after.lastScore, round.score);
    EXPECT_EQ(after.topScore, round.score);
    EXPECT_EQ(after.roundsPlayed, 8);
    EXPECT_EQ(after.bestRampCount, round.rampCount);
    EXPECT_EQ(after.mostFlips, round.flips);
    EXPECT_EQ(after.mostFlipsInPass, round.maxFlips);
    EXPECT_EQ(after.bestPerfectCount, round.perfectCount);
    EXPECT_GE(round.perfectCount, 1);
    EXPECT_EQ(after.bestPerfectChain, round.perfectChain);
    EXPECT_EQ(after.bestCash, 100000);
    EXPECT_EQ(after.bestQuick, m_ui->GetSkater().tricks[kTrickBonus].count);

    // Sounds: the round's start, a cheer a ramp pass, the back button shrinking, one fall cheer
    // by the size the crowd grew to.
    std::vector<u32> posted;
    for (const SoundKitTraceEntry& e : SoundKitTrace())
        if (e.kind == SoundKitTraceKind::Event)
            posted.push_back(e.id);
    auto count = [&](std::initializer_list<u32> ids) {
        return std::count_if(posted.begin(), posted.end(),
                             [&](u32 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    };
    i32 crowd = m_ui->GetCrowd(0).GetPeopleCount() + m_ui->GetCrowd(1).GetPeopleCount();
    EXPECT_GE(crowd, 6 + 2 * round.rampCount) << "every pass brings at least two people";
    EXPECT_EQ(count({kSoundRoundStart}), 1);
    EXPECT_EQ(count({kSoundRoundSting}), 1);
    EXPECT_EQ(count({0x04E699AD, 0x7F415425, 0x8B2723C8, 0x6FE9EC95}), round.rampCount);
    EXPECT_EQ(count({0xAB3B2348, 0xB88585DE, 0xD478E5B3, 0x41E480B0}), 1);
    EXPECT_EQ(count({FallCheerEvent(crowd)}), 1);
    EXPECT_EQ(count({kSoundBack}), 1);

    // "RoundComplete" once, with the round's values.
    auto complete = Events("RoundComplete");
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(Param(complete[0], "VantorIndex"), Decimal(userAfter.skin));
    EXPECT_EQ(Param(complete[0], "Time"), Bucket(static_cast<i32>(round.time), 0, 200, 10));
    EXPECT_EQ(Param(complete[0], "Cash"), Bucket(round.coins, 0, 1000, 50));
    EXPECT_EQ(Param(complete[0], "RampCount"), Bucket(round.rampCount, 0, 50, 5));
    EXPECT_EQ(Param(complete[0], "MostFlips"), Decimal(round.flips));
    EXPECT_EQ(Param(complete[0], "PerfectCount"), Decimal(round.perfectCount));
    EXPECT_EQ(Param(complete[0], "PerfectChain"), Decimal(round.perfectChain));

    // The save file holds what the records hold.
    std::string savePath = m_dataDir + "/skarvo.save";
    ASSERT_TRUE(std::filesystem::exists(savePath));
    EXPECT_EQ(std::filesystem::file_size(savePath), SaveState::kFileSize);
    save->Reset();
    ASSERT_TRUE(LoadGame());
    EXPECT_EQ(std::memcmp(save->GetStatData(), &after, sizeof after), 0);
    EXPECT_EQ(save->GetUserData()->cash, 1000 + round.coins);

    // The head-up display after the summary stored the best: "Score" again, the whole score.
    for (i32 i = 0; i < 200; ++i)
        Frame(1, i % 50 == 0);
    Draw();
    EXPECT_EQ(Narrow(m_ui->GetTitleText().GetText()), Narrow(GameStrings::Instance()->Get(L"Score")));
    CString<wchar_t> grouped;
    FormatGroupedNumber(round.score, grouped, L",");
    EXPECT_EQ(Narrow(m_ui->GetScoreText().GetText()), Narrow(grouped));
    EXPECT_EQ(Narrow(m_ui->GetSummary().GetCreatingText().GetText()),
              Narrow(GameStrings::Instance()->Get(L"CreatingGif")));

    // Share: the message first, then one GIF and its text in the data folder.
    TapButton(m_ui->GetSummary().GetShareButton());
    Frame();
    EXPECT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareMessage);
    for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareDone; ++i)
        Frame(1, true);
    ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareDone);
    EXPECT_TRUE(m_ui->GetSummary().GetLastShared());
    EXPECT_EQ(Narrow(m_ui->GetSummary().GetScoreText().GetText()), Narrow(grouped));

    auto gifs = FilesIn(m_dataDir + "/shared", ".gif");
    auto texts = FilesIn(m_dataDir + "/shared", ".txt");
    ASSERT_EQ(gifs.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(static_cast<i64>(std::filesystem::file_size(gifs[0])), m_ui->GetSummary().GetLastGifSize());
    DecodedGif decoded;
    ASSERT_TRUE(DecodeGif(gifs[0], decoded));
    EXPECT_EQ(decoded.width, 256);
    EXPECT_EQ(decoded.height, 256);
    ASSERT_EQ(decoded.frames, 60);
    for (int i = 0; i < 59; ++i)
        EXPECT_EQ(decoded.delays[i], 4) << "frame " << i;
    EXPECT_EQ(decoded.delays[59], 50);
    EXPECT_TRUE(decoded.loopsForever);
    EXPECT_GT(decoded.distinctColours, 8) << "the frames show the scene";
    EXPECT_TRUE(decoded.framesDiffer) << "the frames show the replay moving";

    std::ifstream textFile(texts[0]);
    std::stringstream body;
    body << textFile.rdbuf();
    CString<wchar_t> expected;
    SummaryUI::BuildShareText(round.score, expected);
    EXPECT_EQ(body.str(), Narrow(expected) + "\n");
    EXPECT_NE(body.str().find(Narrow(grouped) + " points in #SkarvoVantor"), std::string::npos);

    auto shares = Events("Share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(Param(shares[0], "ShareCount"), "0");
    EXPECT_EQ(Param(shares[0], "Score"), Bucket(round.score, 0, 1000, 50));
    EXPECT_EQ(Param(shares[0], "RampCount"), Bucket(round.rampCount, 0, 50, 5));
    EXPECT_EQ(Param(shares[0], "FacebookLogin"), "false");
    EXPECT_EQ(save->GetUserData()->shareCount, 1);

    // Play closes the summary; the screen is done.
    EXPECT_EQ(m_ui->GetSummary().GetPlayButton().GetAlpha(), 1.0f);
    for (i32 i = 0; i < 200; ++i)
        Frame();
    TapButton(m_ui->GetSummary().GetPlayButton());
    Frame();
    EXPECT_FALSE(m_ui->GetSummary().IsOpen());
    EXPECT_TRUE(m_ui->IsDone());

    // The menu scene starts the next round on the same screen: everything starts over.
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    EXPECT_EQ(m_ui->GetChildCount(), 1) << "only the back button";
    EXPECT_EQ(m_ui->GetCrowd(0).GetPeopleCount() + m_ui->GetCrowd(1).GetPeopleCount(), 6);
    EXPECT_EQ(m_ui->GetShownScore(), 0.0f);
    EXPECT_EQ(save->GetRoundData()->score, 0);
    EXPECT_EQ(save->GetUserData()->cash, 1000 + round.coins) << "the next round starts from the saved cash";
}

// The back button quits a running round without results; once the skater has fallen it does
// nothing, and the round's results and summary follow as usual.
TEST_F(RoundTest, BackButtonQuitsOnlyARunningRound) {
    struct Case {
        const char* when;
        i32 state;
        i32 subState;  // -1: any
        bool quits;
    } cases[] = {
        {"playing", GameUI::kStatePlaying, -1, true},
        {"fallen, before the button shrinks", GameUI::kStateEnding, 0, false},
        {"fallen, counting the round", GameUI::kStateEnding, 1, false},
        {"fallen, waiting", GameUI::kStateEnding, 2, false},
        {"fallen, before the results", GameUI::kStateEnding, 4, false},
        {"results written", GameUI::kStateSummary, 0, false},
        {"summary open", GameUI::kStateSummary, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        SetUp();
        SaveState* save = SaveState::Instance();
        UserData user = *save->GetUserData();
        user.cash = 500;
        save->SetUserData(user);
        StatData stat = *save->GetStatData();
        stat.bestScore = 1000000;
        stat.bestRampCount = 2;
        save->SetStatData(stat);

        m_ui->Init(Buffer());
        ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
        // A few landings, so the round has a score and coins, then no more taps.
        bool reached = false;
        for (i32 frame = 0; frame < 8000 && !reached; ++frame) {
            reached = m_ui->GetState() == c.state && (c.subState < 0 || m_ui->GetSubState() == c.subState) &&
                      (c.state != GameUI::kStatePlaying || m_ui->GetSkater().ramps >= 2);
            if (reached)
                break;
            if (m_ui->GetState() == GameUI::kStatePlaying && m_ui->GetSkater().ramps < 2)
                AutoTap();
            Frame();
        }
        ASSERT_TRUE(reached);
        RoundData before = *save->GetRoundData();

        TapButton(m_ui->GetBackButton());
        Frame();
        if (c.quits) {
            EXPECT_TRUE(m_ui->IsDone());
            EXPECT_FALSE(m_ui->GetSummary().IsOpen());
            EXPECT_EQ(save->GetRoundData()->score, 0);
            EXPECT_EQ(save->GetUserData()->cash, 500);
            EXPECT_EQ(save->GetUserData()->roundCount, 0);
            EXPECT_EQ(save->GetStatData()->roundsPlayed, 0);
            EXPECT_TRUE(Events("RoundComplete").empty());
            EXPECT_GT(before.score, 0);
        } else {
            EXPECT_FALSE(m_ui->IsDone());
            PlayUntilSummary(0);
            RoundData round = *save->GetRoundData();
            EXPECT_EQ(round.score, before.score) << "the click changed nothing";
            EXPECT_EQ(save->GetUserData()->cash, 500 + round.coins);
            EXPECT_EQ(save->GetUserData()->roundCount, 1);
            EXPECT_EQ(save->GetStatData()->roundsPlayed, 1);
            EXPECT_EQ(save->GetStatData()->lastScore, round.score);
            EXPECT_EQ(save->GetStatData()->bestScore, 1000000) << "no new best";
            EXPECT_FALSE(m_ui->GetSummary().IsNewBest());
            EXPECT_EQ(Events("RoundComplete").size(), 1u);
        }
        TearDown();
    }
}

// A GIF that cannot be made reaches no share sheet and plays no shutter; a share the sheet could
// not write plays none either; neither counts as a share (statistics, analytics). The screen
// recovers and the next share works.
TEST_F(RoundTest, FailedGifIsNotShared) {
    RecordingAppLayer app;
    SetGameAppLayer(&app);
    SkipTutorial();
    m_ui->Init(Buffer());
    PlayUntilSummary(1);
    for (i32 i = 0; i < 200; ++i)
        Frame();
    TapButton(m_ui->GetSummary().GetShareButton());
    // No pixels to capture: nothing can be encoded.
    Graphics::SetScreenSize(0, 0);
    for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareDone; ++i)
        Frame();
    Graphics::SetScreenSize(kScreenWidth, kScreenHeight);
    EXPECT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareDone);
    EXPECT_EQ(m_ui->GetSummary().GetLastGifSize(), 0);
    EXPECT_FALSE(m_ui->GetSummary().GetLastShared());
    EXPECT_EQ(app.shares, 0);
    EXPECT_EQ(app.sounds, 0);
    EXPECT_TRUE(FilesIn(m_dataDir + "/shared", ".gif").empty());
    EXPECT_EQ(m_ui->GetSummary().GetShareButton().GetAlpha(), 1.0f);
    EXPECT_EQ(m_ui->GetSummary().GetPlayButton().GetAlpha(), 1.0f);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->shareCount, 0);
    EXPECT_TRUE(Events("Share").empty());

    auto shareAgain = [this]() {
        TapButton(m_ui->GetSummary().GetShareButton());
        for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareMessage; ++i)
            Frame();
        for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareDone; ++i)
            Frame();
    };
    // The sheet cannot write it (a full disk): made, handed over, not counted.
    app.shareWritten = false;
    shareAgain();
    EXPECT_GT(m_ui->GetSummary().GetLastGifSize(), 0);
    EXPECT_FALSE(m_ui->GetSummary().GetLastShared());
    EXPECT_EQ(app.shares, 1);
    EXPECT_EQ(app.sounds, 0);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->shareCount, 0);
    EXPECT_TRUE(Events("Share").empty());

    // The next share works again and is counted once.
    app.shareWritten = true;
    shareAgain();
    EXPECT_TRUE(m_ui->GetSummary().GetLastShared());
    EXPECT_EQ(app.shares, 2);
    EXPECT_EQ(app.sounds, 1);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->shareCount, 1);
    auto shares = Events("Share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(Param(shares[0], "ShareCount"), "0");
}

// Slow motion starts only when the score is exactly 420, slows the round's clock to 0.3 and ends
// with the fall; the shown score counts up by at least 15 a second and never passes the score.
TEST_F(RoundTest, SlowMotionOnlyAtExactly420) {
    struct Case {
        i32 score;
        bool slow;
    } cases[] = {{419, false}, {420, true}, {421, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        SetUp();
        SkipTutorial();
        m_ui->Init(Buffer());
        ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
        RoundData round = *SaveState::Instance()->GetRoundData();
        round.score = c.score;
        SaveState::Instance()->SetRoundData(round);
        Frame(0);
        EXPECT_EQ(SlowMotionState, c.slow ? 1 : 0);
        f32 time = m_ui->GetRoundTime();
        f32 shown = m_ui->GetShownScore();
        Frame(8);
        EXPECT_NEAR(m_ui->GetRoundTime() - time, 8 * kStep * (c.slow ? 0.3f : 1.0f), 1e-5);
        f32 d = m_ui->GetRoundTime() - time;
        EXPECT_GE(m_ui->GetShownScore() - shown, 15.0f * d - 1e-3f);
        EXPECT_LE(m_ui->GetShownScore(), static_cast<f32>(c.score));
        if (c.slow) {
            EXPECT_GT(m_ui->GetFlash().GetAlpha(), 0.0f);
            PlayUntilSummary(0);
            EXPECT_EQ(SlowMotionState, 2) << "the fall ends slow motion";
        }
        TearDown();
    }
}

// Trick points pop up with the trick's name and the flips of the pass; a spin only in the
// switched stance. Points are taken from the skater either way.
TEST_F(RoundTest, TrickPopupsShowNameAndPoints) {
    struct Case {
        i32 kind;
        bool switched;
        const wchar_t* key;  // null: no pop-up
    } cases[] = {
        {kTrickLanding, false, nullptr},
        {kTrickLanding, true, L"Trick_BackSpin"},
        {kTrickBonus, false, L"Trick_FrontQuick"},
        {kTrickBonus, true, L"Trick_BackQuick"},
        {kTrickTakeOff, false, L"Trick_FrontPlant"},
        {kTrickSwitch, true, L"Trick_Fakie"},
        {kTrickLateLanding, false, L"Trick_Grind"},
    };
    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    Skater3& skater = m_ui->GetSkater();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.switched ? " switched" : ""));
        Frame(200);  // any earlier pop-up has gone
        ASSERT_GE(m_ui->GetTrickPopupTime(), 2.0f);
        skater.switchStance = c.switched ? 1 : 0;
        skater.turnsReached = 2;
        skater.tricks[c.kind].points = 9;
        Frame(1);
        EXPECT_EQ(skater.tricks[c.kind].points, 0);
        if (!c.key) {
            EXPECT_GE(m_ui->GetTrickPopupTime(), 2.0f);
            continue;
        }
        EXPECT_LT(m_ui->GetTrickPopupTime(), 0.02f);
        EXPECT_EQ(Narrow(m_ui->GetTrickPointsText().GetText()), "+9");
        EXPECT_EQ(Narrow(m_ui->GetTrickNameText().GetText()), Narrow(GameStrings::Instance()->Get(c.key)));
    }
    EXPECT_EQ(Narrow(GameStrings::Instance()->Get(L"SpinCount")), "720");
}

// The replay reads the ring backwards from the last record, by whole ticks.
TEST_F(RoundTest, ReplaySeeksTheRecordedRingAndLoopsTheInset) {
    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    PlayUntilSummary(1);
    // The ring records for 1.5 s after the fall; the inset starts when it has stopped.
    while (m_ui->GetReplayClock() < 0.0f)
        Frame();
    i32 w = gFrameIndex;
    struct Case {
        f32 t;
        i32 back;
    } cases[] = {{0.0f, 0}, {0.0125f, 1}, {0.0124f, 0}, {1.0f, 80}, {2.95f, 236}};
    for (const Case& c : cases) {
        m_ui->Seek(c.t);
        i32 index = ((w - 1 - c.back) % kFrameRingSize + kFrameRingSize) % kFrameRingSize;
        EXPECT_EQ(m_ui->GetReplayIndex(), index) << c.t;
        Vector3 p;
        m_ui->GetPosition(p);
        EXPECT_EQ(p.x, gFrameRing[index].pos.x);
        EXPECT_EQ(p.y, gFrameRing[index].pos.y);
    }
    // The fall and the 1.5 s after it are recorded, then the ring stops: positions of a lying skater.
    EXPECT_NE(gFrameRing[(w + kFrameRingSize - 1) % kFrameRingSize].pos.x,
              gFrameRing[(w + kFrameRingSize - 200) % kFrameRingSize].pos.x);

    // The inset: the last 3 s in real time, then the last frame for 0.5 s, then again.
    while (m_ui->GetReplayClock() < 2.0f)
        Frame(1, true);
    i32 expect =
        ((w - 1 - static_cast<i32>((3.0f - (m_ui->GetReplayClock() - 0.5f)) / kStep)) % kFrameRingSize +
         kFrameRingSize) %
        kFrameRingSize;
    Draw();
    EXPECT_EQ(m_ui->GetReplayIndex(), expect);
    while (m_ui->GetReplayClock() <= 4.0f)
        Frame(1, false);
    Draw();
    EXPECT_EQ(m_ui->GetReplayIndex(), (w - 1 + kFrameRingSize) % kFrameRingSize);
    EXPECT_FLOAT_EQ(m_ui->GetReplayClock(), 0.5f);
    Draw();
    EXPECT_EQ(m_ui->GetReplayIndex(), ((w - 1 - 240) % kFrameRingSize + kFrameRingSize) % kFrameRingSize);
}
