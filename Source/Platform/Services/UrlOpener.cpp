// Opens a web address in the desktop's browser (implementation).
#include "Platform/Services/UrlOpener.h"

#include "Platform/Services/AlertService.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ServiceLog.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/wait.h>
#include <thread>

namespace plat {

namespace {
std::mutex gMutex;
// Guarded by gMutex; OpenUrl copies it under the lock so that a concurrent set cannot change it
// partway through a start.
std::string gProgram = "xdg-open";

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}
}  // namespace

bool IsOpenableUrl(const std::string& url) {
    size_t hostStart;
    if (StartsWithNoCase(url, "http://"))
        hostStart = 7;
    else if (StartsWithNoCase(url, "https://"))
        hostStart = 8;
    else
        return false;
    if (url.size() > 4096 || hostStart >= url.size() || url[hostStart] == '/')
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

void UrlOpener_SetProgram(const std::string& program) {
    std::lock_guard<std::mutex> lock(gMutex);
    gProgram = program.empty() ? "xdg-open" : program;
}

// Reachability is checked first, so an invalid address while offline reports Offline rather than
// Refused.
OpenUrlResult OpenUrl(const std::string& url) {
    if (!Reachability_IsReachable())
        return OpenUrlResult::Offline;
    if (!IsOpenableUrl(url)) {
        SysLog("URL: refused an address that is not http or https");
        return OpenUrlResult::Refused;
    }
    std::string program;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        program = gProgram;
    }
    // Started as every program the game starts: no signal blocked, nothing of the game's open
    // files but standard output and error.
    ChildSetup setup;
    setup.args = {program, url};
    setup.searchPath = true;
    const ChildStarted opener = Child_Start(setup);
    if (opener.pid < 0) {
        SysLog("URL: cannot start %s: %s", program.c_str(), strerror(opener.error));
        return OpenUrlResult::SpawnFailed;
    }
    const pid_t pid = opener.pid;
    // Reap the child so it does not linger as a zombie.
    std::thread([pid]() {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return OpenUrlResult::Opened;
}

const char* const kOpenByHandTitle = "Open this address in your browser";

OpenUrlResult OpenUrlOrShowAddress(const std::string& url) {
    OpenUrlResult result = OpenUrl(url);
    // Only a failed start shows the address; Offline and Refused return with no alert.
    if (result == OpenUrlResult::SpawnFailed) {
        AlertRequest alert;
        alert.title = kOpenByHandTitle;
        alert.message = url;
        alert.buttons.push_back("OK");
        alert.cancelIndex = 0;
        alert.reportsAnswer = false;
        AlertService_Show(alert);
    }
    return result;
}

}  // namespace plat
