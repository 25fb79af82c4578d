// User defaults: a small key=value text file in the data folder ("userdefaults.txt").
// Keys hold no '=' or line break; values may hold anything (backslash escapes in the file).
// Writes go to a temporary file that is renamed over the old one.
#pragma once

#include <string>

namespace plat {

std::string UserDefaults_Get(const std::string& key, const std::string& fallback = std::string());
bool UserDefaults_Set(const std::string& key, const std::string& value);
bool UserDefaults_Synchronize();
// Forgets the in-memory copy (the next call reads the file again); for a new data folder.
void UserDefaults_Reset();

}  // namespace plat
