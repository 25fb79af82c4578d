// User defaults (implementation).
#include "Platform/Services/UserDefaults.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ServiceLog.h"

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace plat {

namespace {
// Guards gLoaded and gValues. The file is loaded lazily by the first call that needs it.
std::mutex gMutex;
bool gLoaded = false;
std::map<std::string, std::string> gValues;

// Each value is written on one line of the form key=value. Backslashes are doubled, so a literal
// backslash-n in the text does not read back as a newline.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// A backslash followed by any other character yields that character. A lone backslash at the end
// is kept as is.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// gLoaded is set before the read, so a missing file counts as loaded and empty. The key ends at
// the first '=', which lets values contain '='. A line with no key is skipped, and a repeated key
// keeps its last value. The final flush picks up a last line that has no newline.
void LoadLocked() {
    if (gLoaded)
        return;
    gLoaded = true;
    gValues.clear();
    std::string path = DataFolder_File("userdefaults.txt");
    FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "rbe");
    if (!f)
        return;
    std::string line;
    int c;
    auto flush = [&]() {
        size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            gValues[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
        line.clear();
    };
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n')
            flush();
        else
            line += (char)c;
    }
    flush();
    fclose(f);
}

// Keys are not escaped, so an '=' or a line break in a key would split the line when it is read
// back.
bool ValidKey(const std::string& key) {
    if (key.empty())
        return false;
    for (char c : key)
        if (c == '=' || c == '\n' || c == '\r')
            return false;
    return true;
}
}  // namespace

std::string UserDefaults_Get(const std::string& key, const std::string& fallback) {
    std::lock_guard<std::mutex> lock(gMutex);
    LoadLocked();
    auto it = gValues.find(key);
    return it == gValues.end() ? fallback : it->second;
}

// Changes only the in-memory map; nothing reaches the file until UserDefaults_Synchronize runs.
bool UserDefaults_Set(const std::string& key, const std::string& value) {
    if (!ValidKey(key))
        return false;
    std::lock_guard<std::mutex> lock(gMutex);
    LoadLocked();
    gValues[key] = value;
    return true;
}

// The whole map is written to a .tmp file with mode 0600, fsynced, then renamed over the old file,
// so the file on disk is either the old one or the new one in full. On any failure the temporary
// file is removed and the old file is left untouched.
bool UserDefaults_Synchronize() {
    std::lock_guard<std::mutex> lock(gMutex);
    LoadLocked();
    std::string path = DataFolder_File("userdefaults.txt");
    if (path.empty())
        return false;
    std::string text;
    for (auto& kv : gValues)
        text += kv.first + "=" + Escape(kv.second) + "\n";
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SysLog("DEFAULTS: cannot write %s", tmp.c_str());
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w <= 0)
            break;
        done += (size_t)w;
    }
    bool ok = done == text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        SysLog("DEFAULTS: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

// Values are dropped without being written. The next call reloads from the file, so any Set made
// since the last Synchronize is lost.
void UserDefaults_Reset() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLoaded = false;
    gValues.clear();
}

}  // namespace plat
