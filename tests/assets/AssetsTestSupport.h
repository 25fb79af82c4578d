// Reads the built pack the way the game does (FilePackStream with the game's key) and
// offers small helpers to the asset tests: entries as bytes, XML documents, PNG decoding.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/FilePack.h"
#include "Tessam/PackKey.h"
#include "Tessam/XML.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace assettest {

std::string BinaryDir();
std::string PackPath();
std::string BundleDir();

// The game's pack reader over <build>/media/media_ios.pack, opened once.
FilePackStream& Pack();

// Entry bytes by game path ("media/fonts/fonts.png"); false when the pack lacks it.
bool ReadEntry(const std::string& path, std::vector<uint8_t>& out);
bool HasEntry(const std::string& path);

// The path the loader would find first for a resource path under a locale folder
// ("" for none): the localised path, then the plain one. Empty string when neither exists.
std::string Resolve(const std::string& resourcePath, const std::string& locale);

// Parses an entry with the engine's XML reader; null when absent or unparsable.
std::unique_ptr<XmlDocument> LoadXml(const std::string& path);
// Parses a loaded raw resource's bytes the way the game does (a stream the reader decodes,
// UTF-8 included); false when no root comes out.
bool ParseXmlBytes(const u8* data, i32 size, XmlDocument& doc);

std::string Narrow(const wchar_t* text);
// ASCII only: each byte becomes one character (for texts the tests write themselves).
std::wstring Wide(const std::string& ascii);
std::string Lower(std::string s);

struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // r g b a
    uint8_t Alpha(int x, int y) const { return px[(size_t(y) * w + x) * 4 + 3]; }
};
bool DecodePng(const std::vector<uint8_t>& bytes, Rgba& out);

extern const char* const kLocales[5];

}  // namespace assettest
