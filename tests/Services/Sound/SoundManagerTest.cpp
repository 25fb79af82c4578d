// The sound manager over our kit, end to end: banks from the pack, events now and delayed (on a
// fake clock), suspend and resume, buses, and what actually comes out of the mixer.
#include "Platform/Services/ServiceLog.h"
#include "Services/AppLayerImpl.h"
#include "Services/Sound.h"
#include "Services/SoundFileHook.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace SoundTest;

namespace {
constexpr u32 kRate = 48000;
// The tone plays at amplitude 16384 x volume 0.5: a sine of peak 8192.
constexpr f64 kTonePeak = 8192.0;
constexpr f64 kToneRms = kTonePeak / 1.41421356237;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Routes the kit to the null output and keeps what it mixes, so that Listen can read it
        // back; the first test checks that the output is named "null".
        UseNullOutputWithCapture(4.0f);
        // Trace and log are cleared so that TraceOf and LogContains see only what this test did.
        SoundKitClearTrace();
        SoundKitClearLog();
        m_pack = m_dir.File("media_ios.pack");
        // Every test starts from a fresh pack in the temp dir, and tests that damage it write it
        // again before Start.
        WritePack(m_pack, FixturePackFiles());
    }

    void TearDown() override {
        // Term also runs after a test that already terminated or whose Init failed, and the checks
        // after it require all kit memory to be freed and the stream manager to be gone.
        Sound::Term();
        EXPECT_EQ(SoundKitMemoryInUse(), 0u);
        EXPECT_EQ(SoundKitGetStreamManager(), nullptr);
        FakeClock::Uninstall();
        // Restores the default settings so that the disk test's device output does not carry into
        // the next test.
        SoundKitSetDefaultSettings(AK::InitSettings(), AK::PlatformInitSettings());
    }

    void Start() {
        Sound::Init("media/sound/", m_pack.c_str(), PackKey(), PackKeyLength());
        // A failed ASSERT inside a helper returns only from the helper, so the calling test goes
        // on after it.
        ASSERT_TRUE(Sound::IsRunning());
    }

    void StartWithBank() {
        Start();
        ASSERT_EQ(Sound::LoadBank(kBankId), AK::Success);
    }

    // Steps the fake clock and runs one frame.
    void Frame(f64 seconds) {
        // The clock moves before Update so that delayed events see this step on this update.
        FakeClock::Advance(seconds);
        Sound::Update();
    }

    // Event ids in the order the kit received them, read from the trace.
    std::vector<u32> PostedEvents() {
        std::vector<u32> ids;
        for (const SoundKitTraceEntry& entry : TraceOf(SoundKitTraceKind::Event))
            ids.push_back(entry.id);
        return ids;
    }

    // Lets the output run for seconds of audio and returns what it mixed, left channel only. A
    // block counts among the frames mixed before it reaches the capture: wait for the capture.
    std::vector<i16> Listen(f64 seconds) {
        // Drops whatever was captured before this call, so the result starts at about now and not
        // at audio mixed during Settle.
        TakeCapture();
        std::vector<i16> stereo;
        EXPECT_TRUE(WaitUntil([&] {
            std::vector<i16> more = TakeCapture();
            stereo.insert(stereo.end(), more.begin(), more.end());
            // The capture is interleaved stereo, so seconds of audio are twice as many samples:
            // 0.1 s is 4800 frames, 9600 samples.
            return stereo.size() >= size_t(seconds * kRate) * 2;
        }));
        std::vector<i16> left;
        // Even indices hold the left channel.
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }

    // Lets a change posted in the last frame reach the output (blocks in flight, fades).
    void Settle() { EXPECT_TRUE(WaitForFrames(3 * 1024)); }

    // Holds the pack and any trace or output files a test writes.
    TempDir m_dir;
    std::string m_pack;
};
}  // namespace

TEST_F(SoundManagerTest, InitStartsTheKitAndBanksLoadFromThePack) {
    Start();
    EXPECT_EQ(SoundKitOutputName(), "null");
    ASSERT_EQ(TraceOf(SoundKitTraceKind::Init).size(), 1u);
    EXPECT_EQ(TraceOf(SoundKitTraceKind::Init)[0].result, AK::Success);
    std::vector<SoundKitTraceEntry> codecs = TraceOf(SoundKitTraceKind::Codec);
    // Two codecs are registered at Init, with ids 4 and 10.
    ASSERT_EQ(codecs.size(), 2u);
    EXPECT_EQ(codecs[0].id, 4u);
    EXPECT_EQ(codecs[1].id, 10u);
    EXPECT_TRUE(Sound::GetFileHook().IsPackOpen());
    EXPECT_STREQ(Sound::GetFileHook().GetBasePath(), "media/sound/");

    EXPECT_EQ(Sound::LoadBank(kBankId), AK::Success);
    EXPECT_TRUE(SoundKitIsBankLoaded(kBankId));
    EXPECT_EQ(Sound::LoadBank(kBankId), AK::Success);  // again: nothing to do
    EXPECT_EQ(Sound::LoadBank(kOtherBankId), AK::Fail);
    EXPECT_FALSE(SoundKitIsBankLoaded(kOtherBankId));
    // The failed load is logged with the bank's id.
    EXPECT_TRUE(LogContains("bank " + std::to_string(kOtherBankId)));

    std::vector<SoundKitTraceEntry> banks = TraceOf(SoundKitTraceKind::Bank);
    // Three entries, because the repeated load is traced too; the failed load is the third.
    ASSERT_EQ(banks.size(), 3u);
    EXPECT_EQ(banks[0].id, kBankId);
    EXPECT_EQ(banks[2].id, kOtherBankId);
    EXPECT_EQ(banks[2].result, AK::Fail);
    // Every file the kit opened through the hook was closed again.
    EXPECT_EQ(Sound::GetFileHook().GetOpenStreamCount(), 0);
}

TEST_F(SoundManagerTest, WithoutAPackTheHookReadsPlainFilesUnderTheBasePath) {
    WriteFiles(m_dir.Path(), FixturePackFiles());
    std::string base = m_dir.Path() + "/media/sound";
    // The plain files were written under the temp dir, and the base path is given without a
    // trailing slash.
    Sound::Init(base.c_str(), nullptr, nullptr, 0);
    ASSERT_TRUE(Sound::IsRunning());
    EXPECT_FALSE(Sound::GetFileHook().IsPackOpen());
    // The hook appends the slash itself.
    EXPECT_EQ(std::string(Sound::GetFileHook().GetBasePath()), base + "/");
    EXPECT_EQ(Sound::LoadBank(kBankId), AK::Success);
    // Term in mid-test followed by a new Init; the fixture's Term then runs a second time.
    Sound::Term();

    // A pack path without a key opens no pack either.
    Sound::Init(base.c_str(), m_pack.c_str(), nullptr, 0);
    ASSERT_TRUE(Sound::IsRunning());
    EXPECT_FALSE(Sound::GetFileHook().IsPackOpen());
    // The plain files are still in place, so the bank loads from them.
    EXPECT_EQ(Sound::LoadBank(kBankId), AK::Success);
}

TEST_F(SoundManagerTest, AWrongPackKeyFallsBackToPlainFiles) {
    const u8 wrong[] = {1, 2, 3};
    Sound::Init("media/sound/", m_pack.c_str(), wrong, 3);
    ASSERT_TRUE(Sound::IsRunning());
    EXPECT_FALSE(Sound::GetFileHook().IsPackOpen());
    EXPECT_TRUE(LogContains("pack not opened"));
    // This test wrote no plain files under the relative base path, so the fallback finds no bank
    // and the load fails.
    EXPECT_EQ(Sound::LoadBank(kBankId), AK::Fail);
}

TEST_F(SoundManagerTest, EventsReachTheKitInOrderAndActAtTheNextRender) {
    StartWithBank();
    // A non-zero return means the kit accepted the event.
    EXPECT_NE(Sound::PostEvent(kEvPlayTone, 0), 0u);
    EXPECT_NE(Sound::PostEvent(kEvMuteEffects, 5), 0u);
    EXPECT_NE(Sound::PostEvent(kEvButton, 0), 0u);
    ASSERT_EQ(PostedEvents(), (std::vector<u32>{kEvPlayTone, kEvMuteEffects, kEvButton}));
    EXPECT_EQ(TraceOf(SoundKitTraceKind::Event)[1].gameObject, 5u);
    // Posting through the manager on object 5 registered that object; object 0 takes events
    // without being registered.
    EXPECT_TRUE(SoundKitIsGameObjectRegistered(5));
    EXPECT_FALSE(SoundKitIsGameObjectRegistered(0));

    // Nothing happens before the render.
    EXPECT_EQ(SoundKitActiveVoices(), 0u);
    EXPECT_FALSE(SoundKitIsBusMuted(SoundBank::kBusEffects));
    // The render applies everything posted before it.
    EXPECT_EQ(Sound::Update(), AK::Success);
    // The tone and the button each start a voice; the mute event starts none.
    EXPECT_EQ(SoundKitActiveVoices(), 2u);
    EXPECT_TRUE(SoundKitIsBusMuted(SoundBank::kBusEffects));
    ASSERT_EQ(TraceOf(SoundKitTraceKind::Render).size(), 1u);
    // Every event carries render 0: all were posted before the first render.
    for (const SoundKitTraceEntry& entry : TraceOf(SoundKitTraceKind::Event))
        EXPECT_EQ(entry.render, 0u);
}

TEST_F(SoundManagerTest, UnknownEventsAreLoggedAndChangeNothing) {
    StartWithBank();
    // An unknown id returns 0, and the log shows the id in decimal.
    EXPECT_EQ(Sound::PostEvent(0xDEADBEEF, 0), 0u);
    EXPECT_TRUE(LogContains("event 3735928559: unknown event"));
    // Calls the kit directly, bypassing the manager, which registers the object when it posts, so
    // the kit's own check for unregistered objects is reached.
    EXPECT_EQ(SoundKitPostEvent(kEvPlayTone, 77, 0, nullptr, nullptr, 0, nullptr, 0),
              0u);  // unregistered object
    EXPECT_TRUE(LogContains("game object 77"));
    EXPECT_EQ(Sound::Update(), AK::Success);
    EXPECT_EQ(SoundKitActiveVoices(), 0u);
}

// The summary's share plays system sound 1108, the camera shutter: on this platform that is
// a sound event of our own bank. Other system sounds play nothing and say so.
TEST_F(SoundManagerTest, TheShutterSystemSoundPostsItsEventAndOthersOnlyLog) {
    StartWithBank();
    std::vector<std::string> log;
    // The capture is removed before the checks, so the lambda never outlives log.
    plat::SysLog_SetCapture([&](const std::string& line) { log.push_back(line); });
    gAppLayerImpl.PlaySystemSound(1108);
    gAppLayerImpl.PlaySystemSound(1000);
    plat::SysLog_SetCapture(nullptr);
    EXPECT_EQ(PostedEvents(), (std::vector<u32>{kShutterSoundEvent}));
    // Only 1000 logs a line; 1108 posts its event quietly.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("system sound 1000: not available"), std::string::npos) << log[0];
}

TEST_F(SoundManagerTest, DelayedEventsFallDueOnTheSoundClock) {
    // Installed before Start so that the manager reads fake time from its first frame.
    FakeClock::Install();
    StartWithBank();
    // Steps that add up exactly in binary, so "reaches" means reaches.
    Sound::PostEventDelayed(kEvButton, 0, 0.5f);
    Frame(0.25);
    EXPECT_TRUE(PostedEvents().empty());
    ASSERT_EQ(Sound::GetDelayedCount(), 1);
    // After one step of 0.25 s, 0.5 − 0.25 = 0.25 s remains.
    EXPECT_NEAR(Sound::GetDelayed(0).delay, 0.25f, 1e-6f);
    Frame(0.125);
    EXPECT_TRUE(PostedEvents().empty());
    // 0.25 + 0.125 + 0.125 is exactly 0.5, so the event is due on this frame.
    Frame(0.125);
    ASSERT_EQ(PostedEvents(), std::vector<u32>{kEvButton});
    EXPECT_EQ(Sound::GetDelayedCount(), 0);
    // Posted in the third frame, before its render.
    EXPECT_EQ(TraceOf(SoundKitTraceKind::Event)[0].render, 2u);
}

TEST_F(SoundManagerTest, DelayedEventsDueTogetherGoInTheOrderAdded) {
    FakeClock::Install();
    StartWithBank();
    Sound::PostEventDelayed(kEvMuteMusic, 0, 0.3f);
    Sound::PostEventDelayed(kEvPlayTone, 9, 0.1f);
    Sound::PostEventDelayed(kEvStopTone, 0, 1.0f);
    // Delays of 0.3, 0.1, 1.0 and −1.0 seconds.
    Sound::PostEventDelayed(kEvButton, 0, -1.0f);
    Frame(0.0);
    EXPECT_EQ(PostedEvents(), std::vector<u32>{kEvButton});  // negative delay: the next update
    Frame(0.4);
    // After 0.4 s both the 0.3 s and 0.1 s events are due; they go in the order they were added,
    // not the order they fell due.
    ASSERT_EQ(PostedEvents(), (std::vector<u32>{kEvButton, kEvMuteMusic, kEvPlayTone}));
    // Entry 2 is the tone, which keeps its object 9.
    EXPECT_EQ(TraceOf(SoundKitTraceKind::Event)[2].gameObject, 9u);
    ASSERT_EQ(Sound::GetDelayedCount(), 1);
    EXPECT_EQ(Sound::GetDelayed(0).eventId, kEvStopTone);
    // 1.0 − 0.4 = 0.6 s remains for the stop.
    EXPECT_NEAR(Sound::GetDelayed(0).delay, 0.6f, 1e-5f);
}

TEST_F(SoundManagerTest, SuspendedTimeDoesNotCountForDelayedEvents) {
    FakeClock::Install();
    StartWithBank();
    Sound::PostEventDelayed(kEvButton, 0, 1.0f);
    Frame(0.4);
    // 0.4 + 0.1 = 0.5 s has elapsed by the time of the suspend.
    FakeClock::Advance(0.1);  // the last moments before the pause still count
    Sound::Suspend();
    // A second Suspend does nothing; only one suspend is traced.
    Sound::Suspend();
    // Time spent suspended does not count toward the delay.
    FakeClock::Advance(900.0);
    Sound::Resume();
    // The second Resume does nothing either.
    Sound::Resume();
    Frame(0.0);
    EXPECT_TRUE(PostedEvents().empty());
    ASSERT_EQ(Sound::GetDelayedCount(), 1);
    // 1.0 − 0.5 = 0.5 s remains.
    EXPECT_NEAR(Sound::GetDelayed(0).delay, 0.5f, 1e-5f);
    Frame(0.5);
    EXPECT_EQ(PostedEvents(), std::vector<u32>{kEvButton});

    EXPECT_EQ(TraceOf(SoundKitTraceKind::Suspend).size(), 1u);
    EXPECT_EQ(TraceOf(SoundKitTraceKind::Wakeup).size(), 1u);
    Sound::Resume();  // without a suspend: nothing
    EXPECT_EQ(TraceOf(SoundKitTraceKind::Wakeup).size(), 1u);
}

TEST_F(SoundManagerTest, TraceFileListsWhatTheKitDidInOrder) {
    std::string path = m_dir.File("trace.txt");
    // Set before Start so that the trace file also records init, the codecs and the bank.
    setenv("SKARVO_SOUND_TRACE", path.c_str(), 1);
    StartWithBank();
    // Object 4; the returned playing id must appear in the event's line.
    u32 playing = Sound::PostEvent(kEvButton, 4);
    Sound::Update();
    Sound::Suspend();
    Sound::Resume();
    unsetenv("SKARVO_SOUND_TRACE");
    Sound::Update();  // not written: the variable is gone

    std::ifstream in(path);
    std::vector<std::string> kinds;
    std::string line;
    std::vector<std::string> eventLine;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                   std::istream_iterator<std::string>()};
        // Each line has seven whitespace-separated fields: field 1 is the kind; for an event,
        // fields 2 to 4 are the event id, the object and the playing id.
        ASSERT_EQ(w.size(), 7u) << line;
        kinds.push_back(w[1]);
        if (w[1] == "event")
            eventLine = w;
    }
    // A single render: the Update made after the variable was unset adds nothing.
    EXPECT_EQ(kinds, (std::vector<std::string>{"init", "codec", "codec", "bank", "event", "render", "suspend",
                                               "wakeup"}));
    ASSERT_EQ(eventLine.size(), 7u);
    EXPECT_EQ(eventLine[2], std::to_string(kEvButton));
    EXPECT_EQ(eventLine[3], "4");
    EXPECT_EQ(eventLine[4], std::to_string(playing));
}

TEST_F(SoundManagerTest, ATestToneComesOutAtItsLevelAndStops) {
    StartWithBank();
    Sound::PostEvent(kEvPlayTone, 0);
    // Update renders the event, and Settle waits for the blocks in flight to reach the output.
    Sound::Update();
    Settle();
    std::vector<i16> heard = Listen(0.2);
    // 0.2 s at 48 kHz is 9600 frames.
    ASSERT_GE(heard.size(), size_t(0.2 * kRate));
    // Within 1 % of 8192/√2 ≈ 5792.6, that is ±57.9.
    EXPECT_NEAR(Rms(heard, 0, heard.size()), kToneRms, kToneRms * 0.01);
    EXPECT_NEAR(Peak(heard, 0, heard.size()), kTonePeak, 2.0);

    Sound::PostEvent(kEvStopTone, 0);
    Sound::Update();
    Settle();
    heard = Listen(0.1);
    // After the stop has settled, every sample is zero.
    EXPECT_EQ(Peak(heard, 0, heard.size()), 0);
    EXPECT_EQ(SoundKitActiveVoices(), 0u);
}

TEST_F(SoundManagerTest, MutingABusSilencesItsVoicesOnly) {
    StartWithBank();
    Sound::PostEvent(kEvPlayMusic, 0);
    Sound::PostEvent(kEvPlayTone, 0);
    // Music, tone and music mute all apply in one render, so only the tone is heard.
    Sound::PostEvent(kEvMuteMusic, 0);
    Sound::Update();
    Settle();
    std::vector<i16> heard = Listen(0.1);
    EXPECT_NEAR(Rms(heard, 0, heard.size()), kToneRms, kToneRms * 0.01);

    // With both buses muted, the output is silent.
    Sound::PostEvent(kEvMuteEffects, 0);
    Sound::Update();
    Settle();
    heard = Listen(0.1);
    EXPECT_EQ(Peak(heard, 0, heard.size()), 0);
    EXPECT_EQ(SoundKitActiveVoices(), 2u);  // muted, not stopped

    // Unmuting the music while the effects stay muted leaves only the music tone.
    Sound::PostEvent(kEvUnmuteMusic, 0);
    Sound::Update();
    Settle();
    heard = Listen(0.1);
    // The music tone: amplitude 8000 resampled from 24 kHz, volume 1.
    EXPECT_NEAR(Rms(heard, 0, heard.size()), 8000.0 / 1.41421356237, 8000.0 * 0.02);
}

TEST_F(SoundManagerTest, SuspendStopsTheOutputAndWakeUpRestartsIt) {
    StartWithBank();
    Sound::PostEvent(kEvPlayTone, 0);
    Sound::Update();
    Settle();
    Sound::PostEvent(kEvPause, 0);
    Sound::Suspend();
    // A block in flight may finish; then the output stops and mixes nothing while suspended.
    ASSERT_TRUE(WaitUntil([] { return SoundKitOutputIsStopped(); }));
    // Taken once the output has stopped; neither the Update nor the time it takes may mix more
    // frames or restart the output.
    const u64 mixed = SoundKitFramesMixed();
    EXPECT_EQ(Sound::Update(), AK::Success);
    EXPECT_TRUE(SoundKitOutputIsStopped());
    EXPECT_EQ(SoundKitFramesMixed(), mixed);

    Sound::Resume();
    // Resume restarts the output at once, before any update.
    EXPECT_FALSE(SoundKitOutputIsStopped());
    Sound::PostEvent(kEvResume, 0);
    Sound::Update();
    Settle();
    std::vector<i16> heard = Listen(0.1);
    // After the resume event and an update, the tone is back at its level.
    EXPECT_NEAR(Rms(heard, 0, heard.size()), kToneRms, kToneRms * 0.01);
}

TEST_F(SoundManagerTest, DamagedBanksAndMediaAreErrorsNotCrashesOrStuckSounds) {
    std::map<std::string, std::vector<u8>> files = FixturePackFiles();
    std::vector<u8> truncated = FixtureBankBytes(kOtherBankId);
    // The other bank is cut short by 5 bytes.
    truncated.resize(truncated.size() - 5);
    files["media/sound/" + std::to_string(kOtherBankId) + ".bnk"] = truncated;
    // The file named for bank 77 holds the bytes of bank 78.
    files["media/sound/77.bnk"] = FixtureBankBytes(78);  // holds another bank's id
    std::vector<u8> lyingWav = ToneWav(1000.0, 16384, 0.5, 48000, 1);
    lyingWav[40] = 0xFF;  // data size far past the end
    lyingWav[41] = 0xFF;
    files["media/sound/" + std::to_string(kToneMedia) + ".wem"] = lyingWav;
    WritePack(m_pack, files);

    Start();
    EXPECT_EQ(Sound::LoadBank(kOtherBankId), AK::Fail);
    EXPECT_TRUE(LogContains("does not match its tables"));
    EXPECT_EQ(Sound::LoadBank(77), AK::Fail);
    EXPECT_TRUE(LogContains("file holds bank 78"));

    // The bank still loads although its tone media is damaged; the media error is only logged.
    EXPECT_EQ(Sound::LoadBank(kBankId), AK::Success);
    EXPECT_TRUE(LogContains("media " + std::to_string(kToneMedia) + ": WAV"));
    EXPECT_NE(Sound::PostEvent(kEvPlayTone, 0), 0u);
    // The event is accepted and the update succeeds, but its voice does not start.
    EXPECT_EQ(Sound::Update(), AK::Success);
    EXPECT_TRUE(LogContains("is not loaded"));
    EXPECT_EQ(SoundKitActiveVoices(), 0u);
    Settle();
    std::vector<i16> heard = Listen(0.05);
    EXPECT_EQ(Peak(heard, 0, heard.size()), 0);
    // Files opened for the failed loads were closed as well.
    EXPECT_EQ(Sound::GetFileHook().GetOpenStreamCount(), 0);
}

TEST_F(SoundManagerTest, EveryCallIsHarmlessAfterAFailedInit) {
    // The memory manager already running makes the first step of Init fail.
    AK::MemSettings memory;
    memory.numPools = 1;
    // Starts the memory manager ahead of Init.
    ASSERT_EQ(SoundKitInitMemory(memory), AK::Success);
    Sound::Init("media/sound/", m_pack.c_str(), PackKey(), PackKeyLength());
    EXPECT_FALSE(Sound::IsRunning());
    EXPECT_EQ(Sound::LoadBank(kBankId), AK::Fail);
    EXPECT_EQ(Sound::PostEvent(kEvPlayTone, 3), 0u);
    // The delayed event is dropped; no count remains after the updates.
    Sound::PostEventDelayed(kEvButton, 0, 0.0f);
    EXPECT_EQ(Sound::Update(), AK::Fail);
    // Update keeps failing on every call, without a crash.
    EXPECT_EQ(Sound::Update(), AK::Fail);
    EXPECT_EQ(Sound::GetDelayedCount(), 0);
    Sound::Suspend();
    Sound::Resume();
    EXPECT_EQ(SoundKitActiveVoices(), 0u);
    // No output was opened.
    EXPECT_EQ(SoundKitOutputName(), "");
}

// A plain test without the fixture: nothing has been initialized, so every kit call comes before
// Init.
TEST(SoundKit, CallsBeforeInitFailQuietly) {
    // Cleared here because only the fixture clears the log.
    SoundKitClearLog();
    EXPECT_FALSE(SoundKitIsInitialized());
    EXPECT_EQ(SoundKitRenderAudio(), AK::Fail);
    EXPECT_EQ(SoundKitLoadBank(1, AK::DefaultPoolId), AK::Fail);
    EXPECT_EQ(SoundKitPostEvent(1, 0, 0, nullptr, nullptr, 0, nullptr, 0), 0u);
    EXPECT_EQ(SoundKitSuspend(false), AK::Fail);
    EXPECT_EQ(SoundKitWakeupFromSuspend(), AK::Fail);
    EXPECT_EQ(SoundKitRegisterGameObject(1, "x", 1), AK::Fail);
    EXPECT_EQ(SoundKitRegisterCodec(0, 4, AK::CreateVorbisFileSource, AK::CreateVorbisBankSource), AK::Fail);
    EXPECT_EQ(SoundKitCreateStreamManager(AK::StreamMgrSettings()), nullptr);
    AK::DeviceSettings device;
    EXPECT_EQ(SoundKitCreateDevice(device, nullptr), AK::InvalidDeviceId);
    EXPECT_EQ(SoundKitInit(AK::InitSettings(), AK::PlatformInitSettings()), AK::Fail);
    SoundKitTerm();
    // Term and TermMemory without an Init must not crash.
    SoundKitTermMemory();
    EXPECT_EQ(SoundKitCaptureRead(nullptr, 0), 0u);
    // The refused calls left entries in the log.
    EXPECT_FALSE(SoundKitLog().empty());
}

TEST_F(SoundManagerTest, SdlDiskDriverCarriesTheTone) {
    std::string raw = m_dir.File("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // SDL's disk driver writes the mixed output to this raw file.
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    AK::PlatformInitSettings platform;
    platform.output = AK::OutputKind::Device;
    // Device output makes the kit use SDL; TearDown restores the defaults.
    SoundKitSetDefaultSettings(AK::InitSettings(), platform);
    StartWithBank();
    EXPECT_EQ(SoundKitOutputName(), "sdl:disk");
    Sound::PostEvent(kEvPlayTone, 0);
    Sound::Update();
    // kRate × 4 / 10 = 19200 frames, 0.4 s of tone.
    EXPECT_TRUE(WaitForFrames(kRate * 4 / 10));
    Sound::PostEvent(kEvStopTone, 0);
    Sound::Update();
    EXPECT_TRUE(WaitForFrames(4 * 1024));  // a block mixed before the stop, then silence
    // Terminated before the file is read, so the driver has closed it; the driver goes back to
    // dummy for later tests.
    Sound::Term();
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<i16> left;
    // Four bytes per stereo frame of 16-bit samples; the first two are the left sample, copied in
    // host byte order.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        i16 v;
        std::memcpy(&v, &bytes[i], 2);
        left.push_back(v);
    }
    // Find where the tone starts and ends, and measure its middle.
    size_t first = 0, last = 0;
    // Records the first and the last non-zero left sample.
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0) {
            if (first == 0)
                first = i;
            last = i;
        }
    // The tone must span more than 0.1 s.
    ASSERT_GT(last, first + kRate / 10) << "the tone did not reach the file";
    size_t middle = first + 2048;
    // Skips 2048 samples at each edge and measures at most 0.1 s: with first 1000 and last 20000,
    // middle is 3048 and count is min(14904, 4800) = 4800.
    size_t count = std::min<size_t>(last - 2048 - middle, kRate / 10);
    EXPECT_NEAR(Rms(left, middle, count), kToneRms, kToneRms * 0.01);
    EXPECT_NEAR(Peak(left, middle, count), kTonePeak, 2.0);
    // Blocks of quiet after the stop reached the file.
    EXPECT_GE(left.size() - last - 1, size_t(2 * 1024));
}
