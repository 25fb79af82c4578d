// Temporary folders for tests: a fresh folder under $TMPDIR (or /tmp) named after the tests
// that use it, and removal of a whole tree.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A new, empty folder "<TMPDIR>/<tag>-XXXXXX"; empty when none could be made.
inline std::string MakeTempDir(const char* tag = "skarvo-test") {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/" + tag + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

// Removes the folder and everything below it (links are removed, not followed).
inline void RemoveTree(const std::string& path) {
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}
