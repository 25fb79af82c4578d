// Replacing a file through a flushed temporary file, and renaming a damaged file aside.
#include "Game/State/SaveFile.h"

#include "Platform/Services/ServiceLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool WriteAll(int fd, const u8* data, u32 size) {
    u32 done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<u32>(n);
    }
    return done == size;
}

// Flushes the folder that holds path, so that a rename in it lasts.
void SyncFolder(const char* path) {
    CString<char> folder(path);
    i32 slash = -1;
    for (i32 k = 0; k < folder.GetLength(); ++k)
        if (folder[k] == '/')
            slash = k;
    if (slash < 0)
        folder = ".";
    else
        folder.SetLength(slash > 0 ? slash : 1);
    int fd = open(folder.GetBuffer(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool Exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}
}  // namespace

namespace SaveFile {
bool WriteReplacing(const char* path, const u8* data, u32 size, CString<char>* reason) {
    if (path == nullptr || path[0] == 0 || (data == nullptr && size > 0))
        return false;
    CString<char> temp(path);
    temp.Append(".tmp");
    int fd = open(temp.GetBuffer(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const char* why = strerror(errno);
        plat::SysLog("SAVE: cannot create %s (%s)", temp.GetBuffer(), why);
        if (reason)
            *reason = why;
        return false;
    }
    errno = 0;
    bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(temp.GetBuffer(), path) != 0)
        ok = false;
    if (!ok) {
        // A short write without an error is a full disk.
        const char* why = strerror(errno != 0 ? errno : ENOSPC);
        plat::SysLog("SAVE: writing %s failed (%s)", path, why);
        if (reason)
            *reason = why;
        unlink(temp.GetBuffer());
        return false;
    }
    SyncFolder(path);
    return true;
}

bool SetAside(const char* path, u32 seconds, CString<char>* aside) {
    CString<char> target;
    for (i32 attempt = 0; attempt < 1000; ++attempt) {
        if (attempt == 0)
            target.Format("%s.damaged-%u", path, seconds);
        else
            target.Format("%s.damaged-%u-%d", path, seconds, attempt);
        if (Exists(target.GetBuffer()))
            continue;
        if (rename(path, target.GetBuffer()) != 0) {
            plat::SysLog("SAVE: cannot set %s aside (%s)", path, strerror(errno));
            return false;
        }
        SyncFolder(path);
        if (aside)
            *aside = target;
        return true;
    }
    return false;
}
}  // namespace SaveFile
