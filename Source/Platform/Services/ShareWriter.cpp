// The share sheet on the desktop (implementation).
#include "Platform/Services/ShareWriter.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/WallClock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

namespace {
// On failure errno tells why (a write that takes nothing is a full disk).
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = (const char*)data;
    while (size > 0) {
        ssize_t w = write(fd, p, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w == 0)
            errno = ENOSPC;
        if (w <= 0)
            return false;
        p += w;
        size -= (size_t)w;
    }
    return true;
}

// Creates <base>.<ext> exclusively and writes it whole; removes it on failure.
bool WriteNew(const std::string& path, const void* data, size_t size, std::string* error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot create " + path + ": " + strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, data, size);
    int reason = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        unlink(path.c_str());
        *error = "cannot write " + path + ": " + strerror(reason);
    }
    return ok;
}
}  // namespace

ShareResult Share_Write(const std::string& text, const std::string& text2, const void* data, size_t size) {
    ShareResult r;
    std::string folder = DataFolder_Path() + "/shared";
    if (!DataFolder_Ensure(&r.error) || !MakeDirs0700(folder, &r.error)) {
        SysLog("SHARE: %s", r.error.c_str());
        return r;
    }
    char stamp[32];
    time_t now = static_cast<time_t>(WallClock_Seconds());
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmv);
    std::string base;
    for (int n = 1; n < 1000; n++) {
        std::string candidate = folder + "/skarvo-" + stamp + "-" + std::to_string(n);
        if (access((candidate + ".gif").c_str(), F_OK) != 0 &&
            access((candidate + ".txt").c_str(), F_OK) != 0) {
            base = candidate;
            break;
        }
    }
    if (base.empty()) {
        r.error = "no free name in " + folder;
        SysLog("SHARE: %s", r.error.c_str());
        return r;
    }
    if (data && size > 0) {
        if (!WriteNew(base + ".gif", data, size, &r.error)) {
            SysLog("SHARE: %s", r.error.c_str());
            return r;
        }
        r.gifPath = base + ".gif";
    }
    if (!text.empty() || !text2.empty()) {
        std::string body = text;
        if (!text2.empty())
            body += (body.empty() ? "" : "\n") + text2;
        body += "\n";
        if (!WriteNew(base + ".txt", body.data(), body.size(), &r.error)) {
            SysLog("SHARE: %s", r.error.c_str());
            if (!r.gifPath.empty())
                unlink(r.gifPath.c_str());
            r.gifPath.clear();
            return r;
        }
        r.textPath = base + ".txt";
    }
    r.ok = true;
    SysLog("SHARE: written to %s", base.c_str());
    return r;
}

}  // namespace plat
