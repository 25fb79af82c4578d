// The one folder everything the game writes lives in (save file, user defaults, analytics log,
// cloud/leaderboard database, shared GIFs). (implementation)
#include "Platform/Services/DataFolder.h"

#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/ShareSteps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {
std::mutex gMutex;
std::string gOverride;
std::set<std::string> gLocked;  // the data folders whose lock this process holds

// The shell changes the working directory to the bundle, so a relative folder is fixed
// against the directory the game was started from.
std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}
}  // namespace

bool DataFolder_ParseArgs(int& argc, char** argv) {
    bool ok = true;
    int out = 1;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strcmp(a, "--data-dir") == 0) {
            if (i + 1 < argc && argv[i + 1][0] != '\0') {
                DataFolder_SetOverride(argv[i + 1]);
                i++;
            } else {
                ok = false;
            }
            continue;
        }
        if (strncmp(a, "--data-dir=", 11) == 0) {
            if (a[11] != '\0')
                DataFolder_SetOverride(a + 11);
            else
                ok = false;
            continue;
        }
        argv[out++] = argv[i];
    }
    if (out < argc)
        argv[out] = nullptr;
    argc = out;
    const char* env = getenv("SKARVO_DATA_DIR");
    bool haveOverride;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        haveOverride = !gOverride.empty();
    }
    if (!haveOverride && env && env[0] && env[0] != '/')
        DataFolder_SetOverride(env);
    return ok;
}

void DataFolder_SetOverride(const std::string& path) {
    std::string abs = Absolute(path);
    std::lock_guard<std::mutex> lock(gMutex);
    gOverride = abs;
}

std::string DataFolder_Path() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gOverride.empty())
            return gOverride;
    }
    const char* env = getenv("SKARVO_DATA_DIR");
    if (env && env[0])
        return env;
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/skarvo";
    const char* home = getenv("HOME");
    std::string h;
    if (home && home[0]) {
        h = home;
    } else {
        struct passwd pw, *res = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir)
            h = res->pw_dir;
        else
            h = "/tmp";
    }
    return h + "/.local/share/skarvo";
}

bool MakeDirs0700(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = "empty folder path";
        return false;
    }
    size_t pos = 0;
    while (true) {
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = "cannot create " + part + ": " + strerror(errno);
            return false;
        }
        if (pos == std::string::npos)
            break;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = path + " is not a folder";
        return false;
    }
    return true;
}

std::string DataFolder_WhyNotAFolder() {
    const std::string path = DataFolder_Path();
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        struct stat st;
        if (stat(part.c_str(), &st) != 0)
            return std::string();  // made when the game starts (or said then why not)
        if (!S_ISDIR(st.st_mode))
            return part == path ? path + " is a file, not a folder"
                                : path + " cannot be made: " + part + " is a file";
        if (end == std::string::npos)
            return std::string();
    }
}

std::string DataFolder_Make() {
    const std::string path = DataFolder_Path();
    std::string why;
    return MakeDirs0700(path, &why) ? std::string() : path + " cannot be made: " + why;
}

bool DataFolder_Ensure(std::string* error) {
    std::string msg;
    bool ok = MakeDirs0700(DataFolder_Path(), &msg);
    if (!ok) {
        SysLog("DATA: %s", msg.c_str());
        if (error)
            *error = msg;
    }
    return ok;
}

DataFolderLock DataFolder_Lock(std::string* error) {
    std::string folder = DataFolder_Path();
    std::string why;
    if (!MakeDirs0700(folder, &why)) {
        *error = why;
        return DataFolderLock::Unavailable;
    }
    const std::string path = folder + "/skarvo.lock";
    // Kept open (and locked) until the process ends; no child inherits it.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + strerror(errno);
        return DataFolderLock::Unavailable;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int failure = errno;
        close(fd);
        if (failure == EWOULDBLOCK) {
            *error = "already running with the data folder " + folder;
            return DataFolderLock::Busy;
        }
        *error = "cannot lock " + path + ": " + strerror(failure);
        return DataFolderLock::Unavailable;
    }
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLocked.insert(folder);
    }
    DataFolder_RemovePartials();
    return DataFolderLock::Taken;
}

bool DataFolder_Locked() {
    const std::string folder = DataFolder_Path();
    std::lock_guard<std::mutex> lock(gMutex);
    return gLocked.count(folder) != 0;
}

namespace {
// 1 when the file was removed; either way the log says what happened to it.
int RemoveLeftOver(const std::string& path, const char* what) {
    if (share_steps::Unlink(path.c_str()) != 0) {
        SysLog("DATA: cannot remove %s: %s", path.c_str(), strerror(errno));
        return 0;
    }
    SysLog("DATA: removed %s, %s", path.c_str(), what);
    return 1;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWith(const std::string& text, const char* end) {
    const size_t length = strlen(end);
    return text.size() > length && text.compare(text.size() - length, length, end) == 0;
}
}  // namespace

int DataFolder_RemovePartials() {
    const std::string folder = DataFolder_Path() + "/" + kSharedFolder;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (struct dirent* entry = readdir(dir)) {
        const std::string path = folder + "/" + entry->d_name;
        if (!EndsWith(path, kPartialSuffix) || EndsWith(path, (std::string("/") + kPartialSuffix).c_str()) ||
            !IsFile(path))
            continue;
        const std::string published = path.substr(0, path.size() - strlen(kPartialSuffix));
        // A file given its name as a second link, the game killed before it removed the first:
        // the file is whole under its name, and its share with it.
        if (IsFile(published)) {
            removed += RemoveLeftOver(path, "a second name of a file that was written whole");
            continue;
        }
        // The text of a share is named before its GIF: a GIF that never got its name may have
        // left its text alone under its name. The text goes first: a launch killed in between
        // leaves the GIF's temporary file, and the next one takes it the same way.
        if (EndsWith(published, ".gif")) {
            const std::string text = published.substr(0, published.size() - 4) + ".txt";
            if (IsFile(text))
                removed += RemoveLeftOver(text, "the text of a share whose GIF was never written");
        }
        removed += RemoveLeftOver(path, "left by a write that did not finish");
    }
    closedir(dir);
    return removed;
}

std::string DataFolder_File(const std::string& name) {
    if (!DataFolder_Ensure())
        return std::string();
    return DataFolder_Path() + "/" + name;
}

}  // namespace plat
