// The share sheet on the desktop (implementation).
#include "Platform/Services/ShareWriter.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/ShareSteps.h"
#include "Platform/Services/WallClock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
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

// One file of a share: written under its temporary name, then given its final one.
struct Piece {
    std::string path;  // the final name
    const void* data;
    size_t size;
    std::string Temporary() const { return path + kPartialSuffix; }
};

// Creates the piece's temporary file exclusively, writes it whole and flushes it to the disk;
// removes it on failure. The message names the final file.
bool WriteTemporary(const Piece& piece, std::string* error) {
    const std::string temp = piece.Temporary();
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot create " + piece.path + ": " + strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, piece.data, piece.size) && fsync(fd) == 0;
    int reason = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        share_steps::Unlink(temp.c_str());
        *error = "cannot write " + piece.path + ": " + strerror(reason);
    }
    return ok;
}

// Gives the temporary file its final name, never taking the place of a file already there.
bool Publish(const Piece& piece, std::string* error) {
    const std::string temp = piece.Temporary();
    if (RenameNoReplace(temp.c_str(), piece.path.c_str()) != 0) {
        *error = "cannot write " + piece.path + ": " +
                 (errno == ENOLCK ? "this file system can neither rename a file without replacing another "
                                    "nor link it, and the data folder is not locked"
                                  : strerror(errno));
        share_steps::Unlink(temp.c_str());
        return false;
    }
    return true;
}

// Flushes the folder's entries (the renames) to the disk.
bool SyncFolder(const std::string& folder, std::string* error) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && share_steps::FlushFolder(fd) == 0;
    if (!ok)
        *error = "cannot flush " + folder + ": " + strerror(errno);
    if (fd >= 0)
        close(fd);
    return ok;
}

bool NameIsFree(const std::string& base) {
    for (const char* ext : {".gif", ".txt"}) {
        const std::string path = base + ext;
        if (access(path.c_str(), F_OK) == 0 || access((path + kPartialSuffix).c_str(), F_OK) == 0)
            return false;
    }
    return true;
}

ShareResult Failed(ShareResult r) {
    SysLog("SHARE: %s", r.error.c_str());
    r.gifPath.clear();
    r.textPath.clear();
    return r;
}
}  // namespace

ShareResult Share_Write(const std::string& text, const std::string& text2, const void* data, size_t size) {
    ShareResult r;
    std::string folder = DataFolder_Path() + "/" + kSharedFolder;
    if (!DataFolder_Ensure(&r.error) || !MakeDirs0700(folder, &r.error))
        return Failed(r);
    char stamp[32];
    time_t now = static_cast<time_t>(WallClock_Seconds());
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmv);
    std::string base;
    for (int n = 1; n < 1000 && base.empty(); n++) {
        std::string candidate = folder + "/skarvo-" + stamp + "-" + std::to_string(n);
        if (NameIsFree(candidate))
            base = candidate;
    }
    if (base.empty()) {
        r.error = "no free name in " + folder;
        return Failed(r);
    }

    // The text is published first and the GIF last: a GIF under its final name has its text.
    std::string body;
    Piece pieces[2];
    int count = 0;
    if (!text.empty() || !text2.empty()) {
        body = text;
        if (!text2.empty())
            body += (body.empty() ? "" : "\n") + text2;
        body += "\n";
        r.textPath = base + ".txt";
        pieces[count++] = Piece{r.textPath, body.data(), body.size()};
    }
    if (data && size > 0) {
        r.gifPath = base + ".gif";
        pieces[count++] = Piece{r.gifPath, data, size};
    }
    // The sign that the share's files are being written.
    SysLog("SHARE: writing %s", base.c_str());
    for (int n = 0; n < count; n++) {
        if (!WriteTemporary(pieces[n], &r.error)) {
            for (int k = 0; k < n; k++)
                share_steps::Unlink(pieces[k].Temporary().c_str());
            return Failed(r);
        }
    }
    for (int n = 0; n < count; n++) {
        if (!Publish(pieces[n], &r.error)) {
            // The text goes before the GIF's temporary file, as the launch's clean-up would take them.
            for (int k = 0; k < count; k++)
                share_steps::Unlink((k < n ? pieces[k].path : pieces[k].Temporary()).c_str());
            return Failed(r);
        }
    }
    r.ok = true;
    SysLog("SHARE: written to %s", base.c_str());
    // The files are there, whole: they are kept, though the disk may not have their names yet.
    std::string unflushed;
    if (count > 0 && !SyncFolder(folder, &unflushed))
        SysLog("SHARE: %s; the share may not survive a power loss", unflushed.c_str());
    return r;
}

namespace {
// How a file system says it has no such call or flag, as against the call failing on this file:
// too old a kernel or C library, a sandbox that refuses the call, or a file system that cannot
// (some FUSE mounts, virtual machines' shared folders, some network file systems).
bool NoSuchWay(int error) {
    return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP || error == EXDEV;
}
}  // namespace

int RenameNoReplace(const char* from, const char* to) {
    if (share_steps::RenameNoReplace(from, to) == 0)
        return 0;
    if (!NoSuchWay(errno))
        return -1;
    // Without the flag: a second name is made, which fails on a name in use, and the first is
    // removed.
    if (share_steps::Link(from, to) == 0) {
        share_steps::Unlink(from);
        return 0;
    }
    if (!NoSuchWay(errno))
        return -1;
    // Without links either: a plain rename to a name seen free. Only a game writes into its data
    // folder, and the folder's lock keeps any other game out while this one holds it.
    if (!DataFolder_Locked()) {
        errno = ENOLCK;
        return -1;
    }
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return share_steps::Rename(from, to);
}

}  // namespace plat
