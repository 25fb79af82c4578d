// Skins and text tables from tools/assets/data, and the settings document the game reads.
#include "AssetGen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace assets {

namespace {

// Every validation error ends here: the message goes to stderr with an "assetgen:" prefix and the
// tool exits with status 1.
[[noreturn]] void Fail(const std::string& msg) {
    std::fprintf(stderr, "assetgen: %s\n", msg.c_str());
    std::exit(1);
}

// Returns only lines that carry data, in file order. Blank lines and lines starting with '#' are
// dropped. A trailing '\r' is stripped first so that CRLF files read like LF files.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        out.push_back(line);
    }
    return out;
}

// A trailing separator gives no empty last field, so "a|b|" yields two parts. An empty string
// yields none.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, sep))
        out.push_back(part);
    return out;
}

}  // namespace

std::vector<SkinInfo> ReadSkins(const std::string& path) {
    std::vector<SkinInfo> skins;
    for (const std::string& line : Lines(path)) {
        std::vector<std::string> f = Split(line, '|');
        if (f.size() != 5)
            Fail(path + ": a skin needs name|res|cash|sex|theme: " + line);
        SkinInfo s;
        s.name = f[0];
        s.res = f[1];
        // atoi reads non-numeric text as 0, so a malformed price becomes a free skin.
        s.cash = std::atoi(f[2].c_str());
        s.sex = f[3];
        s.theme = f[4];
        skins.push_back(s);
    }
    if (skins.empty())
        Fail(path + ": no skins");
    // Prices must strictly ascend, so equal prices fail too: 0, 50, 50 stops at index 2.
    for (size_t i = 1; i < skins.size(); ++i)
        if (skins[i].cash <= skins[i - 1].cash)
            Fail(path + ": skin prices must ascend");
    // This runs after the empty check, so front() and back() always exist.
    if (skins.front().cash != 0 || skins.back().res != "skin12")
        Fail(path + ": the first skin is free and the last is the stadium skin skin12");
    return skins;
}

TextTable ReadTextTable(const std::string& path, const std::string& locale) {
    TextTable t;
    t.locale = locale;
    std::set<std::string> seen;
    for (const std::string& line : Lines(path)) {
        // Only the first '=' splits the line, so "A=b=c" gives key "A" and text "b=c". "Key=" is
        // accepted with empty text, but "=x" is rejected.
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            Fail(path + ": expected Key=Text: " + line);
        std::string key = line.substr(0, eq);
        // set::insert returns false in .second when the key is already present.
        if (!seen.insert(key).second)
            Fail(path + ": key twice: " + key);
        t.entries.emplace_back(key, line.substr(eq + 1));
    }
    return t;
}

std::string SettingsXml(const std::vector<SkinInfo>& skins, const TextTable& table) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n  <Skins>\n";
    for (size_t i = 0; i < skins.size(); ++i) {
        const SkinInfo& s = skins[i];
        // The icon attribute is the skin's position in the file, 0 for the first skin.
        x << "    <Skin name=\"" << XmlEscape(s.name) << "\" res=\"" << s.res << "\" cash=\"" << s.cash
          << "\" icon=\"" << i << "\" sex=\"" << s.sex << "\"/>\n";
    }
    x << "  </Skins>\n  <Strings>\n";
    // Strings are written in the file order that ReadTextTable kept.
    for (const auto& [key, text] : table.entries)
        x << "    <String name=\"" << key << "\">" << XmlEscape(text) << "</String>\n";
    x << "  </Strings>\n</Settings>\n";
    return x.str();
}

}  // namespace assets
