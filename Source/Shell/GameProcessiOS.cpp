// The game-loop controller: start-up, the frame, pause, resume and termination.
#include "Shell/GameProcessiOS.h"

#include "Game/State/GameLayer.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/UserDefaults.h"
#include "Services/AppLayerImpl.h"
#include "Services/FacebookLib.h"
#include "Services/FlurryLib.h"
#include "Services/NetworkTime.h"
#include "Services/QelAdKit.h"
#include "Services/ServiceKeys.h"
#include "Services/Sound.h"
#include "Tessam/Array.h"
#include "Tessam/Exception.h"
#include "Tessam/Graphics/OpenGL/CanvasGL.h"
#include "Tessam/PackKey.h"
#include "Tessam/Resources/PackCheck.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Shell/WindowIOS.h"

#include <cstdlib>
#include <cstring>

GameProcessiOS* gGameController = nullptr;
u32 gPauseTime = 0;
f32 gDeviceSpin = 0;

namespace {

constexpr const char* kAppName = "skarvo";
constexpr const char* kBundleVersion = "1.0";
// A pause this long or longer (seconds) begins a new session on resume.
constexpr u32 kNewSessionPauseSeconds = 900001;

// The player's first preferred language as a bare language code ("fr" for
// fr_FR.UTF-8), from LANGUAGE, LC_ALL, LC_MESSAGES, then LANG.
CString<char> PreferredLanguage() {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* v = getenv(name);
        if (!v || !v[0])
            continue;
        size_t n = strcspn(v, ":_.@-");
        if (n == 0)
            continue;
        CString<char> code(v, static_cast<i32>(n));
        if (code == CString<char>("C") || code == CString<char>("POSIX"))
            return CString<char>("en");
        return code;
    }
    return CString<char>("en");
}

}  // namespace

GameProcessiOS::GameProcessiOS() {}

GameProcessiOS::~GameProcessiOS() {
    delete windowIOS;
    windowIOS = nullptr;
}

void GameProcessiOS::Init() {
    Dir_InitCurrent();
    pResources = ResourceLoader::Instance();
    pGame = nullptr;
    bPaused = false;
}

bool GameProcessiOS::LoadView(i32 width, i32 height) {
    if (!windowIOS)
        windowIOS = new WindowIOS();
    return windowIOS->InitEAGL(width, height);
}

void GameProcessiOS::SetBeforePresent(FrameFn fn, void* context) {
    m_beforePresent = fn;
    m_beforePresentContext = context;
}

void GameProcessiOS::SetPresenter(FrameFn fn, void* context) {
    m_present = fn;
    m_presentContext = context;
}

void GameProcessiOS::AppDidLaunch() {
    if (m_bundlePath.IsEmpty())
        m_bundlePath = Dir_GetCurrent();
    std::string documents = plat::DataFolder_Path();
    std::string why;
    if (!plat::DataFolder_Ensure(&why))
        TESSAM_FAILURE("The data folder %s cannot be made: %s", documents.c_str(), why.c_str());
    Dir_SetCurrent(m_bundlePath.GetBuffer());
    Dir_Change(m_bundlePath.GetBuffer());
    SetAppName(kAppName);
    SetBundlePath(m_bundlePath.GetBuffer());
    SetDocumentsPath(documents.c_str());
    accelAcc = Vector<float, 3>(0, 0, 0);
    FlurryLib::Instance()->StartSession(GetServiceKey(kServiceKeyAnalytics));
    // The local cloud store needs no application id or client key. The bundle version is
    // written (and synced to disk) once the first frame is on screen.
    m_versionPending = true;
    FacebookLib::Instance()->CreateNewSession();
    if (!gNetTimeRunning.load())
        StartNetworkTimeThread();
    Start();
}

void GameProcessiOS::Start() {
    bPaused = true;
    if (!windowIOS || !windowIOS->IsReady())
        TESSAM_FAILURE("%s", "OpenGL ES 1.1 is not available: the game cannot draw.");
    windowIOS->InitDevices();
    windowIOS->EnableTapping(false);
    windowIOS->PrepareScene();
    windowIOS->TakeDisplayModeChanged();
    dm = windowIOS->GetDisplayMode();
    ApplyDisplayMode();
    gGraphics.Initialize();

    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
    if (keyLength <= 0)
        TESSAM_FAILURE("%s is set but is not a key of hex digits.", PackKey::kEnvironmentName);
    m_packPath = "";
    m_packPath.Append(Dir_GetCurrent());
    m_packPath.Append("/media/media_ios.pack");
    PrepareResources(m_packPath.GetBuffer(), key, keyLength);
    // Every entry is proved beside the loading: a damaged one stops the game within the first
    // seconds, whether or not anything reads it. The proof's thread starts once the first frame
    // is presented (the shell begins it), so that frame does not share the cores with it.
    PackCheck::Prepare(m_packPath.GetBuffer(), key, keyLength);

    Sound::Init("media/sound/", m_packPath.GetBuffer(), key, keyLength);
    memset(key, 0, sizeof key);

    FacebookLib::Instance()->SetTextureMaker(&m_avatarMaker);
    gAppLayerImpl.SetAlertAnswerHandler(&GameProcessiOS::OnAlertAnswer, this);
    gAppLayerImpl.SetAccelerometerHandler(&GameProcessiOS::OnAccelerometer, this);
    pGame = CreateGameLayer(&gAppLayerImpl);
    pGame->Start();
    windowIOS->SetGameLayer(&GameProcessiOS::OnViewInput, this);

    gTimer.Reset();
    gFrameTimer.Sample();
    EnableAccelerometer(false);
}

void GameProcessiOS::PrepareResources(const char* packPath, const u8* key, i32 keyLength) {
    pResources->SetPackKey(key, keyLength);
    pResources->RegisterMaker("image", &gSurfaceMaker);
    pResources->RegisterMaker("texture", &gTextureMaker);
    pResources->RegisterMaker("mask", &gMaskMaker);
    pResources->RegisterMaker("font", &gFontMaker);
    pResources->RegisterMaker("raw", &rawMaker);
    pResources->RegisterMaker("textbox", &textBoxMaker);
    pResources->RegisterMaker("animation", &animMaker);
    pResources->RegisterMaker("model", &gModelMaker);
    pResources->SetPackPath(packPath);
    pResources->SetMediaFolder("media");
    pResources->SetBasePath(GetLocale().GetBuffer());
}

void GameProcessiOS::ApplyDisplayMode() {
    if (!dm)
        return;
    CanvasGL::Instance()->SetDisplayMode(dm);
    deviceScale = gDisplayClass == 0 ? 0.5f : 1.0f;
    Graphics::SetScreenSize(static_cast<i32>(static_cast<f32>(dm->Width) / deviceScale),
                            static_cast<i32>(static_cast<f32>(dm->Height) / deviceScale));
}

void GameProcessiOS::GameFrame() {
    if (bPaused)
        return;
    BeginScene();
    gFrameTimer.Sample();
    gTimer.Sample();
    Sound::Update();
    gAppLayerImpl.Update();
    QelAdKit::Instance()->Update();
    UpdateAccelerometerData(static_cast<f32>(gTimer.GetSeconds()));
    pGame->Update(gTimer);
    pGame->Render();
    ShowScene();
    WriteVersion();
}

void GameProcessiOS::Redraw() {
    if (!pGame || !windowIOS || !windowIOS->IsReady())
        return;
    BeginScene();
    // A step of no time: the screens take the new size (their layout, the camera) and nothing moves.
    pGame->Update(CTimer<CLK_MACH>());
    pGame->Render();
    ShowScene();
}

void GameProcessiOS::BeginScene() {
    windowIOS->PrepareScene();
    // The window was resized: the canvas and the screen size follow the drawable.
    if (windowIOS->TakeDisplayModeChanged())
        ApplyDisplayMode();
    windowIOS->ClearScene();
}

void GameProcessiOS::ShowScene() {
    windowIOS->PrepareScene();
    if (m_beforePresent)
        m_beforePresent(m_beforePresentContext);
    if (m_present)
        m_present(m_presentContext);
}

void GameProcessiOS::WriteVersion() {
    if (!m_versionPending)
        return;
    m_versionPending = false;
    plat::UserDefaults_Set("version", kBundleVersion);
    plat::UserDefaults_Synchronize();
}

void GameProcessiOS::AppPaused() {
    if (pGame)
        pGame->Pause();
    gPauseTime = Time_GetSeconds();
    if (windowIOS && windowIOS->IsReady())
        gGL.Finish();
    bPaused = true;
}

void GameProcessiOS::AppResume() {
    gTimer.Sample();
    gFrameTimer.Sample();
    bPaused = false;
    if (!pGame)
        return;
    if (ResumeBeginsNewSession(gPauseTime, Time_GetSeconds()))
        pGame->NewSession();
    pGame->Resume();
}

bool GameProcessiOS::ResumeBeginsNewSession(u32 pauseTime, u32 now) {
    return pauseTime == 0 || pauseTime > now || now - pauseTime >= kNewSessionPauseSeconds;
}

void GameProcessiOS::AppWillTerminate() {
    // Nothing more is needed from the loading thread: the waits for it below last one resource.
    if (pResources)
        pResources->CancelLoading();
    WriteVersion();
    FacebookLib::Instance()->EndSession();
    bPaused = true;
    if (pGame)
        pGame->Terminate();
    // The clients' threads answer through the game's monitors: they stop before the game goes.
    StopServiceClients();
    if (pGame) {
        DestroyGameLayer(pGame);
        pGame = nullptr;
    }
    FacebookLib::Instance()->SetTextureMaker(nullptr);
    PackCheck::Stop();
    if (pResources) {
        pResources->FinalizeLoading();
        pResources->UnloadAll();
    }
    Sound::Term();
    gAppLayerImpl.SetAlertAnswerHandler(nullptr, nullptr);
    gAppLayerImpl.SetAccelerometerHandler(nullptr, nullptr);
    if (windowIOS)
        windowIOS->DestroyFramebuffer();
    RunAtExitList();
}

void GameProcessiOS::AppMemoryWarning() {
    DebugPrint("Out of memory warning...\n");
}

CString<char> GameProcessiOS::LocaleForLanguage(const char* code) {
    struct Entry {
        const char* code;
        const char* folder;
    };
    static const Entry kLocales[] = {
        {"fr", "locale/french"},
        {"de", "locale/german"},
        {"es", "locale/spanish"},
        {"ja", "locale/japanese"},
    };
    if (code && strlen(code) == 2)
        for (const Entry& e : kLocales)
            if (strcmp(code, e.code) == 0)
                return CString<char>(e.folder);
    return CString<char>("locale/english");
}

CString<char> GameProcessiOS::GetLocale() {
    return LocaleForLanguage(PreferredLanguage().GetBuffer());
}

// The desktop has no motion sensor (no motion manager): both calls do nothing,
// the tilt angle stays 0.
void GameProcessiOS::EnableAccelerometer(bool) {}

void GameProcessiOS::UpdateAccelerometerData(f32) {}

void GameProcessiOS::AlertViewClicked(i32 button) {
    gAppLayerImpl.OnQuestionAnswered(button);
}

void GameProcessiOS::OnViewInput(void* context) {
    auto* self = static_cast<GameProcessiOS*>(context);
    if (self->pGame)
        self->pGame->OnInput();
}

void GameProcessiOS::OnAlertAnswer(void* context, i32 alertId, i32 button) {
    auto* self = static_cast<GameProcessiOS*>(context);
    if (self->pGame)
        self->pGame->AlertButton(alertId, button);
}

void GameProcessiOS::OnAccelerometer(void* context, bool on) {
    static_cast<GameProcessiOS*>(context)->EnableAccelerometer(on);
}
