// The application delegate: launch, activation, resignation and termination.
#include "Shell/QELAppDelegate.h"

#include "Platform/Services/ConversionTracking.h"
#include "Services/FacebookLib.h"
#include "Services/NetworkTime.h"
#include "Services/QelAdKit.h"
#include "Services/ServiceKeys.h"
#include "Shell/GameProcessiOS.h"
#include "Tessam/Exception.h"
#include "Tessam/Shell/WindowIOS.h"

namespace {
// The launch report's service-account values (they stay out of the log).
constexpr const char* kConversionId = "100000001";
constexpr const char* kConversionLabel = "skarvoLaunchReport1";
constexpr const char* kConversionValue = "0.15";
}  // namespace

// Deleting the controller also clears gGameController, so the global never points at a freed
// controller; after WillTerminate the delete is of a null pointer.
QELAppDelegate::~QELAppDelegate() {
    delete controller;
    gGameController = nullptr;
}

// Only the pointer is kept, and MakeController may read it again on a later activation, so the
// caller's string must outlive the delegate.
void QELAppDelegate::SetLaunchInfo(const char* bundlePath, i32 width, i32 height) {
    m_bundlePath = bundlePath;
    m_width = width;
    m_height = height;
}

// gGameController is set before LoadView, so when LoadView fails and TESSAM_FAILURE reports it,
// the global already names the new controller.
GameProcessiOS* QELAppDelegate::MakeController() {
    controller = new GameProcessiOS();
    controller->Init();
    if (m_bundlePath)
        controller->SetBundlePath(m_bundlePath);
    gGameController = controller;
    // Asking for the view makes it and takes the window's context.
    if (!controller->LoadView(m_width, m_height))
        TESSAM_FAILURE("%s", "OpenGL ES 1.1 is not available: the game cannot draw.");
    return controller;
}

// This does not set m_bActive: the first DidBecomeActive finds the controller made here and only
// resumes it.
bool QELAppDelegate::DidFinishLaunching() {
    MakeController();
    // Remote notifications have no counterpart on the desktop: nothing registers.
    AdHostView host;
    host.w = static_cast<f32>(m_width);
    host.h = static_cast<f32>(m_height);
    QelAdKitObject::sharedInstance()->Initialize(host, GetServiceKey(kServiceKeyAds));
    plat::ConversionTracking_ReportLaunch(kConversionId, kConversionLabel, kConversionValue, false);
    controller->AppDidLaunch();
    return true;
}

void QELAppDelegate::WillResignActive() {
    if (!m_bActive)
        return;
    m_bActive = false;
    if (controller)
        controller->AppPaused();
}

// A repeated activation returns at once, so AppResume runs once per activation.
void QELAppDelegate::DidBecomeActive() {
    if (m_bActive)
        return;
    m_bActive = true;
    // After WillTerminate deleted the controller, a new one is made and started before it resumes.
    if (!controller) {
        MakeController();
        controller->Start();
    }
    controller->AppResume();
}

// m_bActive is cleared so that a later DidBecomeActive rebuilds the controller instead of
// returning early.
void QELAppDelegate::WillTerminate() {
    StopNetworkTimeThread();
    if (controller) {
        controller->AppWillTerminate();
        delete controller;
        controller = nullptr;
    }
    gGameController = nullptr;
    m_bActive = false;
}

void QELAppDelegate::DidReceiveMemoryWarning() {
    if (controller)
        controller->AppMemoryWarning();
}
