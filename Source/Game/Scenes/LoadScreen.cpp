// The loading screen: the game's resource script, the threaded load with its progress, the
// one-time set-up once everything is loaded, and the loading picture's show and fade.
#include "Game/Scenes/LoadScreen.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Sim/Ramp.h"
#include "Game/State/Globals.h"
#include "Platform/Services/ServiceLog.h"
#include "Services/FacebookLib.h"
#include "Services/Sound.h"
#include "Tessam/Exception.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <algorithm>
#include <cmath>

namespace {
std::atomic<i32> gLoadState{LoadScreen::kNothingLoaded};
std::atomic<LoadScreen::ProgressHook> gProgressHook{nullptr};

constexpr i32 kLoadingPictureShader = 1;
constexpr f32 kProgressOvershoot = 1.1f;
constexpr f32 kProgressRate = 3.0f;
constexpr const char* kFontAtlas = "xml_fontpack";
constexpr const char* kLoadingPicture = "background_loading";
// Loaded for the whole game. The stadium's backdrop (xml_stadiumpack) is not: it is loaded with
// the stadium skin, as an ordinary skin's pictures are (LoadSkinTextures).
constexpr const char* kImageAtlases[] = {"xml_uipack", "xml_skinpack"};
constexpr const wchar_t* kGroups[] = {L"Resources/UI", L"Resources/Menu", L"Resources/Game"};
// The atlas descriptions the script is built from (small, loaded inline).
constexpr const wchar_t* kAtlasDescriptions = L"Resources/LoadXML";
}  // namespace

LoadScreen::LoadScreen()
    : m_vertices(kVertexCount, USAGE_DYNAMIC),
      m_target(0.0f),
      m_shown(0.0f),
      m_state(kStateLoading),
      m_timer(0.0f),
      m_loadedHere(false),
      m_startPending(false),
      m_drawn(false),
      m_errorCount(0),
      m_failedCount(0),
      m_failedTold(0),
      m_reportsBetween(0) {}

LoadScreen::~LoadScreen() {
    // The loader's thread reports to this screen: it must be finished before the screen goes.
    ResourceLoader* loader = ResourceLoader::Peek();
    if (m_loadedHere && loader != nullptr) {
        try {
            loader->FinalizeLoading();
        } catch (const Exception&) {
        }
    }
}

i32 LoadScreen::GetLoadState() {
    return gLoadState.load(std::memory_order_acquire);
}

void LoadScreen::ResetLoadStateForTests() {
    gLoadState.store(kNothingLoaded, std::memory_order_release);
}

void LoadScreen::SetProgressHookForTests(ProgressHook hook) {
    gProgressHook.store(hook, std::memory_order_release);
}

void LoadScreen::AddGameResources(ResourceScript& work) {
    {
        XmlDocument* resources = LoadXmlResources();
        ResourceScript descriptions;
        descriptions.Parse(resources->FindNode(kAtlasDescriptions));
        if (descriptions.GetCount() > 0)
            ResourceLoader::Instance()->LoadResources(descriptions, LOAD_INLINE, nullptr);
    }
    {
        XmlDocument fonts;
        ReadLoadedXml(kFontAtlas, &fonts);
        BuildFontScript(&fonts, &work);
    }
    for (const char* name : kImageAtlases) {
        XmlDocument atlas;
        ReadLoadedXml(name, &atlas);
        BuildAtlasScript(&atlas, &work);
    }
    XmlDocument* resources = LoadXmlResources();
    for (const wchar_t* group : kGroups)
        work.Parse(resources->FindNode(group));
}

void LoadScreen::Init(const ResourceScript& script) {
    ClearRenderables();
    m_background.Setup();

    m_picture.SetVertexBuffer(m_vertices.Get());
    m_picture.SetAnimation(GetSpriteRect(kLoadingPicture));
    m_picture.SetShader(kLoadingPictureShader);
    m_picture.SetAnchor(0.5f, 0.5f);
    m_picture.SetPosition(Vector<float, 3>(0.0f, 0.0f, 0.0f));
    m_picture.SetAlpha(1.0f);

    m_loadedHere = false;
    m_startPending = false;
    m_drawn = false;
    m_work = script;
    i32 expected = kNothingLoaded;
    if (gLoadState.compare_exchange_strong(expected, kLoadingStarted, std::memory_order_acq_rel))
        m_loadedHere = true;
    m_timer = 0.0f;
    m_target.store(0.0f, std::memory_order_release);
    m_shown = 0.0f;
    m_state.store(kStateLoading, std::memory_order_release);
    if (m_loadedHere) {
        // The game's resources are gathered and loaded once the loading picture is on screen.
        m_startPending = true;
        return;
    }
    StartLoad();
}

void LoadScreen::Update() {
    if (m_startPending && m_drawn)
        StartLoad();
}

void LoadScreen::StartLoad() {
    m_startPending = false;
    ResourceScript work(m_work);
    m_work.Clear();
    if (m_loadedHere)
        AddGameResources(work);
    if (work.GetCount() == 0) {
        m_target.store(1.0f, std::memory_order_release);
        m_shown = 1.0f;
        m_state.store(kStateDone, std::memory_order_release);
        // Nothing to load on the first entry: the menu comes at once, so the one-time set-up
        // (the ramp above all, which every round needs) runs now rather than never.
        i32 started = kLoadingStarted;
        if (m_loadedHere &&
            gLoadState.compare_exchange_strong(started, kSetupDone, std::memory_order_acq_rel))
            RunOneTimeSetup();
        return;
    }
    // Set before the thread starts: it may report 100 at once.
    m_target.store(0.0f, std::memory_order_release);
    m_shown = 0.0f;
    m_state.store(kStateLoading, std::memory_order_release);
    ResourceLoader::Instance()->LoadResources(work, LOAD_THREADED, this);
}

void LoadScreen::Progress(i32 percent, const char* /*text*/) {
    f32 target = std::clamp(static_cast<f32>(percent) / 100.0f, 0.0f, 1.0f);
    m_target.store(target, std::memory_order_release);
    if (percent > 0 && percent < 100)
        m_reportsBetween.fetch_add(1, std::memory_order_acq_rel);
    if (ProgressHook hook = gProgressHook.load(std::memory_order_acquire))
        hook(percent);
    if (percent != 100)
        return;
    i32 expected = kStateLoading;
    if (m_state.compare_exchange_strong(expected, kStateLoaded, std::memory_order_acq_rel)) {
        i32 started = kLoadingStarted;
        gLoadState.compare_exchange_strong(started, kEverythingLoaded, std::memory_order_acq_rel);
    }
}

// A failed entry does not stop the loading; once it is over, the game does not start (Tick).
void LoadScreen::Error(const char* text) {
    m_errorCount.fetch_add(1, std::memory_order_acq_rel);
    {
        ScopedLock lock(m_errorLock);
        m_lastError = text ? text : "";
    }
    plat::SysLog("LOADING: error: %s", text ? text : "");
}

void LoadScreen::Failed(const char* name) {
    m_failedCount.fetch_add(1, std::memory_order_acq_rel);
    // Told in one line once the loading is over (TellFailures): a pack that cannot be read fails
    // every entry, and a line each would bury the message that says why.
    ScopedLock lock(m_errorLock);
    if (m_lastError.IsEmpty())
        m_lastError.Format("nothing could be made of the resource %s", name ? name : "");
}

void LoadScreen::TellFailures() {
    const i32 failed = GetFailedCount();
    if (failed == 0 || failed == m_failedTold)
        return;
    m_failedTold = failed;
    plat::SysLog("LOADING: %d %s failed: nothing was made of %s", failed, failed == 1 ? "entry" : "entries",
                 failed == 1 ? "it" : "them");
}

CString<char> LoadScreen::GetLastError() {
    ScopedLock lock(m_errorLock);
    return m_lastError;
}

void LoadScreen::Tick(f32 step) {
    m_timer += step;
    f32 target = m_target.load(std::memory_order_acquire);
    m_shown = std::min(1.0f, m_shown + (target * kProgressOvershoot - m_shown) * kProgressRate * step);
    if (GetState() != kStateLoading)
        TellFailures();
    // An entry of the game's own pack that could not be read or made is a broken installation.
    if (m_loadedHere && GetState() != kStateLoading && (GetErrorCount() > 0 || GetFailedCount() > 0))
        ResourceLoader::FailInstallation(GetLastError().GetBuffer());
    i32 expected = kEverythingLoaded;
    if (gLoadState.compare_exchange_strong(expected, kSetupDone, std::memory_order_acq_rel))
        RunOneTimeSetup();
}

// The loading picture is shown once per process: its texture goes once it has faded out.
void LoadScreen::ReleasePicture() {
    m_picture.SetAnimation(ZeroSpriteAnimation());
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    loader->UnloadResource(loader->FindResource(kLoadingPicture));
}

// Once per process, on the first tick after the loader finished.
void LoadScreen::RunOneTimeSetup() {
    FacebookLib::Instance()->Login(false, &gFacebookMonitor);
    LoadSkinTextures();
    Sound::PostEvent(kEventLoaded, 0);
    BuildRamp();
}

void LoadScreen::Draw(Renderer* renderer) {
    m_drawn = true;
    i32 state = GetState();
    if (state == kStateLoaded && m_shown >= kShownToLeave && m_timer > kMinShowSeconds &&
        GetLoadState() == kSetupDone) {
        state = kStateFading;
        m_state.store(state, std::memory_order_release);
        m_timer = 0.0f;
        m_shown = 1.0f;
    }
    if (state == kStateFading && m_timer > kFadeSeconds) {
        state = kStateDone;
        m_state.store(state, std::memory_order_release);
        if (m_loadedHere)
            ReleasePicture();
    }
    const bool showPicture = m_loadedHere && state != kStateDone;
    if (showPicture)
        FitPicture();
    const f32 alpha = state <= kStateLoaded ? 1.0f : std::clamp(1.0f - m_timer / kFadeSeconds, 0.0f, 1.0f);
    // Under the opaque picture the backdrop is not seen: it is drawn once the picture fades (the
    // first frame then has one kind of drawing to prepare in the driver instead of two).
    if (!showPicture || alpha < 1.0f || !PictureCoversView())
        m_background.Draw(renderer);
    if (!showPicture)
        return;
    m_picture.SetAlpha(alpha);
    m_picture.Draw(renderer);
}

// The picture keeps its shape and covers the whole window at its centre, whatever the window's
// shape; what does not fit is cut at two opposite edges.
void LoadScreen::FitPicture() {
    const SpriteAnimation& picture = m_picture.GetAnimation();
    if (picture.width <= 0 || picture.height <= 0)
        return;
    Vector3 a, b;
    GetWindowRect(CameraView(gViewTransform), a, b);
    const f32 scale = std::max((b.x - a.x) / static_cast<f32>(picture.width),
                               (b.y - a.y) / static_cast<f32>(picture.height));
    if (scale > 0.0f && scale != m_picture.GetScale()[0])
        m_picture.SetScale(scale, scale);
}

// The picture is centred on the screen plane; it hides the backdrop and the window's frame when
// its texture is there and it spans the whole window.
bool LoadScreen::PictureCoversView() const {
    const SpriteAnimation& picture = m_picture.GetAnimation();
    if (picture.texture == nullptr)
        return false;
    Vector<float, 3> a, b;
    GetWindowRect(gViewTransform, a, b);
    const f32 halfWidth = 0.5f * static_cast<f32>(picture.width) * m_picture.GetScale()[0];
    const f32 halfHeight = 0.5f * static_cast<f32>(picture.height) * m_picture.GetScale()[1];
    const Vector<float, 3> centre = m_picture.GetPosition();
    return std::max(std::fabs(a.x - centre.x), std::fabs(b.x - centre.x)) <= halfWidth &&
           std::max(std::fabs(a.y - centre.y), std::fabs(b.y - centre.y)) <= halfHeight;
}
