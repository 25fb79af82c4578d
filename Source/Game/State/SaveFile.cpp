// Replacing a file through a flushed temporary file, and renaming a file that does not open aside.
#include "Game/State/SaveFile.h"

#include "Platform/Services/ServiceLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool WriteAll(int fd, const u8* data, u32 size) {
    // write may take fewer bytes than asked, so the loop resumes at done until all size bytes are
    // in.
    u32 done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        // A write interrupted by a signal is retried. A return of 0 counts as failure, so the loop
        // cannot spin, and errno is left as it was.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<u32>(n);
    }
    return done == size;
}

// The folder that holds path.
std::string FolderOf(const std::string& path) {
    // "/data/save.bin" gives "/data". "/save.bin" gives "/", because the root is kept rather than
    // left empty. "save.bin" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash > 0 ? slash : 1);
}

// Flushes the folder that holds path, so that a rename in it lasts.
void SyncFolder(const char* path) {
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Failing to open or flush the folder is not reported; the caller's result stands.
        fsync(fd);
        close(fd);
    }
}

bool Exists(const char* path) {
    struct stat st;
    // lstat is used, so a symlink counts as an existing name even when its target is gone.
    return lstat(path, &st) == 0;
}

const char* AsideSuffix(SaveFile::AsideKind kind) {
    return kind == SaveFile::AsideKind::OtherKey ? ".other-key-" : ".damaged-";
}
}  // namespace

namespace SaveFile {
bool WriteReplacing(const char* path, const u8* data, u32 size, CString<char>* reason) {
    // An empty write is allowed: data may be null when size is 0, and the result is a zero-length
    // file.
    if (path == nullptr || path[0] == 0 || (data == nullptr && size > 0))
        return false;
    CString<char> temp(path);
    temp.Append(".tmp");
    // The temporary name is fixed, so a .tmp file left over from an earlier failure is truncated
    // and reused.
    int fd = open(temp.GetBuffer(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const char* why = strerror(errno);
        plat::SysLog("SAVE: cannot create %s (%s)", temp.GetBuffer(), why);
        if (reason)
            *reason = why;
        return false;
    }
    // errno is cleared so that a short write which set no error can be told apart below.
    errno = 0;
    bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    // close is called before the && is evaluated, so the descriptor is closed even when the write
    // or flush failed. A failed close also fails the write.
    ok = (close(fd) == 0) && ok;
    // The rename comes only after the data is flushed, so path holds either the old file or the
    // complete new one.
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

bool SetAside(const char* path, u32 seconds, AsideKind kind, CString<char>* aside) {
    const char* suffix = AsideSuffix(kind);
    CString<char> target;
    // With seconds 5000, the names tried are "<path>.damaged-5000", then "-5000-1" up to
    // "-5000-999". When all 1000 are taken, false is returned without a log line.
    for (i32 attempt = 0; attempt < 1000; ++attempt) {
        if (attempt == 0)
            target.Format("%s%s%u", path, suffix, seconds);
        else
            target.Format("%s%s%u-%d", path, suffix, seconds, attempt);
        if (Exists(target.GetBuffer()))
            continue;
        // A failed rename stops the search at once and logs the system's reason.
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

std::vector<std::string> SetAsideFiles(const char* path) {
    const std::string whole(path ? path : "");
    const size_t slash = whole.rfind('/');
    // For "/data/save.bin", prefix is "/data/" and base is "save.bin". Matches are joined back
    // onto prefix, so the returned paths have the same form as path.
    const std::string prefix = slash == std::string::npos ? "" : whole.substr(0, slash + 1);
    const std::string base = whole.substr(prefix.size());
    struct Found {
        std::string path;
        struct timespec changed;
    };
    std::vector<Found> found;
    if (DIR* dir = opendir(FolderOf(whole).c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            bool aside = false;
            for (AsideKind kind : {AsideKind::Damaged, AsideKind::OtherKey})
                aside = aside || name.rfind(base + AsideSuffix(kind), 0) == 0;
            struct stat st;
            const std::string full = prefix + name;
            // Only regular files count, checked with lstat, so symlinks and folders are left out.
            if (aside && lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                found.push_back({full, st.st_mtim});
        }
        closedir(dir);
    }
    // Newest first, by seconds and then nanoseconds. Equal times fall back to the path in reverse
    // order, so the result does not depend on readdir's order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.changed.tv_sec != b.changed.tv_sec)
            return a.changed.tv_sec > b.changed.tv_sec;
        if (a.changed.tv_nsec != b.changed.tv_nsec)
            return a.changed.tv_nsec > b.changed.tv_nsec;
        return a.path > b.path;
    });
    std::vector<std::string> paths;
    for (const Found& f : found)
        paths.push_back(f.path);
    return paths;
}
}  // namespace SaveFile
