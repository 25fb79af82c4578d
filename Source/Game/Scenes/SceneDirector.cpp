// The scene director: start-up, frames (leaderboard, cloud merge, view transform, scene switch
// and the long-frame clamp), input and drawing of the current scene, and the application's
// life-cycle events (pause, resume, new session, the rating question's answers).
#include "Game/Scenes/SceneDirector.h"

#include "Game/Scenes/MenuScene.h"
#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/AppLayer.h"
#include "Services/FacebookLib.h"
#include "Services/Sound.h"
#include "Tessam/Exception.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <algorithm>

namespace {
constexpr i32 kSocialLoggedInWithUser = 2;
constexpr i32 kQueryIdle = 0;
constexpr i32 kQueryDone = 2;
constexpr i32 kQueryFailed = 3;
constexpr i32 kIntroResetUpTo = 2;
}  // namespace

GameLayer* CreateGameLayer(AppLayer* appLayer) {
    SceneDirector* director = new SceneDirector();
    director->SetAppLayer(appLayer);
    return director;
}

void DestroyGameLayer(GameLayer* layer) {
    delete layer;
}

SceneDirector::SceneDirector() : SceneDirector(new MenuScene(), kMenuSceneId) {}

SceneDirector::SceneDirector(IScene* scene, i32 sceneId)
    : m_current(nullptr), m_cloudSyncPending(false), m_soundPending(false), m_rendered(false) {
    m_scenes.Add(SceneEntry{scene, sceneId});
    LoadGame();
}

SceneDirector::~SceneDirector() {
    for (i32 k = 0; k < m_scenes.GetCount(); ++k)
        delete m_scenes[k].scene;
    m_scenes.Clear();
}

void SceneDirector::SetAppLayer(AppLayer* appLayer) {
    SetGameAppLayer(appLayer);
}

void SceneDirector::Start() {
    FacebookLib::Instance()->CreateNewSession();

    u32 seed = Time_GetMs();
    gGameRNG.Seed(seed);
    gFastRNG.Seed(seed);

    gCamera.transform = Transform::Identity();
    gCamera.transform.e43 = -kCameraDepth;
    gCamera.depth = kCameraDepth;
    gCamera.screenWidth = GetScreenWidthF();
    gCamera.screenHeight = GetScreenHeightF();
    gViewTransform = gCamera.transform;
    Transform::InvertOrthogonal(gViewTransform);
    BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);

    LoadStartupResources();
    GameData* data = GameData::Instance();
    if (!data->Reload())
        TESSAM_FAILURE("%s", data->GetError().GetBuffer());

    LoadGame();

    gScoreMonitor.SetLeaderboard(GameStrings::Instance()->Get(L"Leaderboard_alltime"));
    gScoreMonitor.SetScore(SaveState::Instance()->GetStatData()->bestScore);

    m_current = nullptr;
    m_cloudSyncPending = true;
    m_soundPending = true;
    m_rendered = false;
    CheckStartRecord();
    RequestScene(kMenuSceneId);
}

// The start-up group of the resource description, inline: the settings and the loading picture.
// Everything else comes after the loading picture's first frame.
void SceneDirector::LoadStartupResources() {
    XmlDocument* resources = LoadXmlResources();
    ResourceScript script;
    script.Parse(resources->FindNode(L"Resources/Startup"));
    ResourceLoader::Instance()->LoadResources(script, LOAD_INLINE, nullptr);
}

// The sound banks and the player's sound options, once the first frame is on screen.
void SceneDirector::StartSound() {
    m_soundPending = false;
    Sound::LoadBank(kBankMain);
    Sound::LoadBank(kBankSecond);
    ApplySoundOptions();
}

void SceneDirector::ApplySoundOptions() {
    UserData user = *SaveState::Instance()->GetUserData();
    if (user.soundOnA == 0)
        Sound::PostEvent(kEventSoundAOff, 0);
    if (user.soundOnB == 0)
        Sound::PostEvent(kEventSoundBOff, 0);
}

// The selected skin is kept within the list and never above what the player can afford (the
// stadium skin, the last, stays selected); early intro stages start again; the install time is
// set once and the active time now.
void SceneDirector::CheckStartRecord() {
    GameData* data = GameData::Instance();
    UserData user = *SaveState::Instance()->GetUserData();
    i32 n = data->GetSkinCount();
    i32 affordable = data->FindAffordableSkin();
    user.skin = data->ClampSkinIndex(user.skin);
    user.skinSeen = data->ClampSkinIndex(user.skinSeen);
    if (user.skin < n - 1 && user.skin > affordable)
        user.skin = affordable;
    if (user.introState <= kIntroResetUpTo)
        user.introState = 0;
    if (user.installTime == 0)
        user.installTime = Time_GetSeconds();
    user.activeSince = Time_GetSeconds();
    SaveState::Instance()->SetUserData(user);
    SaveGame();
}

void SceneDirector::Update(const CTimer<CLK_MACH>& timer) {
    f32 dt = static_cast<f32>(timer.GetSeconds());
    gScoreMonitor.Update(dt);
    UpdateCloudSync();
    UpdateViewTransform();
    UpdateScenes(timer);
    if (m_soundPending && m_rendered)
        StartSound();
}

void SceneDirector::UpdateCloudSync() {
    FacebookLib* facebook = FacebookLib::Instance();
    if (SaveState::Instance()->GetStatData()->bestRampCount < kCloudSyncMinRampCount)
        return;
    if (!facebook->IsLoggedIn() || gFacebookMonitor.GetLoginState() != kSocialLoggedInWithUser)
        return;
    i32 state = m_cloud.GetQueryState();
    if (state == kQueryIdle) {
        CloudObject request;
        ReadUserData(L"UserData", &request);
        QelCloud::Instance()->Query(request, L"userid", SocialUserIdText(), &m_cloud);
    } else if (state == kQueryDone && m_cloudSyncPending) {
        m_cloudSyncPending = false;
        MergeCloudRecords();
    } else if (state == kQueryFailed) {
        m_cloud.ResetQuery();
    }
}

// The larger best score and cash win; cash that came from rounds follows the merged cash. A value
// that is no count (not a number, negative, past 2^31-1) counts as 0 and so never lowers anything.
void SceneDirector::MergeCloudRecords() {
    SaveState* save = SaveState::Instance();
    StatData stat = *save->GetStatData();
    UserData user = *save->GetUserData();
    auto countOf = [](const CString<wchar_t>& text) {
        i32 v = 0;
        return ParseCloudCount(text, &v) ? v : 0;
    };
    i32 count = m_cloud.GetRecordCount();
    for (i32 k = 0; k < count; ++k) {
        CloudObject record = m_cloud.GetRecord(k);
        i32 best = countOf(record.Get(L"bestscore"));
        if (best > stat.bestScore)
            stat.bestScore = best;
        i32 cash = countOf(record.Get(L"cash"));
        if (cash > user.cash) {
            user.cash = cash;
            if (static_cast<i64>(cash) > static_cast<i64>(user.roundCash) + user.videoCash) {
                i64 roundCash = static_cast<i64>(cash) - user.videoCash;
                user.roundCash = static_cast<i32>(std::clamp<i64>(roundCash, INT32_MIN, INT32_MAX));
            }
        }
    }
    save->SetStatData(stat);
    save->SetUserData(user);
    SaveGame();
}

// One world unit is screenHeight / 1024 pixels at the screen plane, or fewer in a window narrower
// than the game area's narrowest width (see GameAreaPixelsPerUnit). The camera follows the
// device's screen size, so a resized window gets the scale of its new shape.
void SceneDirector::UpdateViewTransform() {
    gCamera.screenWidth = GetScreenWidthF();
    gCamera.screenHeight = GetScreenHeightF();
    gViewTransform = gCamera.transform;
    Transform::InvertOrthogonal(gViewTransform);
    f32 s = GameAreaPixelsPerUnit(gCamera.screenWidth, gCamera.screenHeight);
    gViewTransform.e11 *= s;
    gViewTransform.e12 *= s;
    gViewTransform.e13 *= s;
    gViewTransform.e21 *= s;
    gViewTransform.e22 *= s;
    gViewTransform.e23 *= s;
    BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);
}

void SceneDirector::UpdateScenes(const CTimer<CLK_MACH>& timer) {
    i32 request = GetSceneRequest();
    if (request != 0) {
        if (m_current)
            m_current->Terminate();
        m_current = nullptr;
        for (i32 k = 0; k < m_scenes.GetCount(); ++k) {
            if (m_scenes[k].sceneId == request) {
                m_current = m_scenes[k].scene;
                break;
            }
        }
        RequestScene(0);
        if (m_current) {
            m_current->Start();
            m_current->Update(CTimer<CLK_MACH>());
        }
        return;
    }
    if (m_current == nullptr)
        return;
    // A long stall (suspended, a long load) advances the game by nothing, not by a large step.
    if (timer.GetSeconds() > kLongestFrameSeconds)
        m_current->Update(CTimer<CLK_MACH>());
    else
        m_current->Update(timer);
}

void SceneDirector::OnInput() {
    if (m_current && GetSceneRequest() == 0)
        m_current->OnInput();
}

void SceneDirector::Render() {
    if (m_current)
        m_current->Render();
    m_rendered = true;
}

void SceneDirector::Terminate() {
    if (m_current)
        m_current->Terminate();
    FacebookLib::Instance()->EndSession();
}

void SceneDirector::Pause() {
    UserData user = *SaveState::Instance()->GetUserData();
    u32 now = Time_GetSeconds();
    if (now > user.activeSince) {
        user.runTime += now - user.activeSince;
        user.activeSince = now;
    }
    SaveState::Instance()->SetUserData(user);
    SaveGame();

    LogEventSuspend(user.sessionRounds, FacebookLib::Instance()->IsLoggedIn(), user.runTime, user.installTime,
                    Time_GetSeconds());

    if (!IsGamePaused()) {
        SetGamePaused(true);
        // The screens see the pause flag at once.
        Update(CTimer<CLK_MACH>());
    }
    // Before the banks are loaded there is no sound to pause or resume.
    if (!m_soundPending) {
        Sound::PostEvent(kEventPause, 0);
        Sound::Update();
    }
    Sound::Suspend();
}

void SceneDirector::Resume() {
    UserData user = *SaveState::Instance()->GetUserData();
    user.activeSince = Time_GetSeconds();
    SaveState::Instance()->SetUserData(user);
    SaveGame();
    Sound::Resume();
    if (!m_soundPending) {
        Sound::PostEvent(kEventResume, 0);
        Sound::Update();
    }
}

void SceneDirector::NewSession() {
    UserData user = *SaveState::Instance()->GetUserData();
    user.sessionCount += 1;
    user.sessionRounds = 0;
    SaveState::Instance()->SetUserData(user);
    SaveGame();
}

// Answers to the rating question. The value reaches the file with the next save.
void SceneDirector::AlertButton(i32 alertId, i32 button) {
    if (alertId != kAlertRating)
        return;
    UserData user = *SaveState::Instance()->GetUserData();
    if (button == kRatingNever) {
        user.nextRatingSession = -1;
    } else if (button == kRatingRate) {
        user.nextRatingSession = -1;
        AppLayer* app = GetAppLayer();
        GameStrings* strings = GameStrings::Instance();
        if (app != nullptr && IsNetworkReachable())
            app->OpenURL(strings->Get(L"AppRating_URL"));
        else if (app != nullptr)
            app->MessageBox(0, strings->Get(L"NotConnected_Title"), strings->Get(L"NotConnected_Msg"),
                            strings->Get(L"MsgButton_Ok"));
    } else if (button == kRatingLater) {
        user.nextRatingSession = user.sessionCount + kRatingLaterSessions;
    }
    SaveState::Instance()->SetUserData(user);
    LogEventRateDialog(button);
}
