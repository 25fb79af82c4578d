// Reads the built pack the way the game does (FilePackStream with the game's key) and offers small helpers
// to the asset tests. (implementation)
#include "AssetsTestSupport.h"

#include "Tessam/MemoryStream.h"

#include "RawPicture.h"

#include <SOIL/SOIL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace assettest {

// The five locale folder names, lower case, as they appear under media/locale/ in the paths
// Resolve builds.
const char* const kLocales[5] = {"english", "french", "german", "spanish", "japanese"};

std::string BinaryDir() {
    return TESSAM_BINARY_DIR;
}
std::string PackPath() {
    return BinaryDir() + "/media/media_ios.pack";
}
std::string BundleDir() {
    return BinaryDir() + "/assets/bundle";
}

FilePackStream& Pack() {
    // A function-local static filled by an immediately invoked lambda, so the pack is opened once
    // on first use, even when several threads call first. The pointer is never deleted, so the
    // reader outlives every test. If the key cannot be built or the open fails, the lambda only
    // logs and still returns the reader.
    static FilePackStream* pack = [] {
        auto* p = new FilePackStream();
        u8 key[PackKey::kMaxKeyLength];
        i32 length = PackKey::Build(key, PackKey::kMaxKeyLength);
        if (length <= 0 || !p->Open(FilePath(PackPath().c_str()), key, length))
            std::fprintf(stderr, "assets test: cannot open %s\n", PackPath().c_str());
        return p;
    }();
    return *pack;
}

bool ReadEntry(const std::string& path, std::vector<uint8_t>& out) {
    FilePackStream& pack = Pack();
    IIOStream* s = pack.CreateStream(FilePath(path.c_str()), 1);
    if (!s)
        return false;
    // An empty entry skips Read, so got stays 0 and matches the empty buffer. Otherwise a short
    // read makes the result false. The stream is closed on both paths.
    out.resize(static_cast<size_t>(s->GetSize()));
    u32 got = out.empty() ? 0 : s->Read(out.data(), static_cast<u32>(out.size()));
    pack.CloseStream(s);
    return got == out.size();
}

bool HasEntry(const std::string& path) {
    return Pack().Exists(FilePath(path.c_str()));
}

std::string Resolve(const std::string& resourcePath, const std::string& locale) {
    // Only the resource path is lowered, not the locale. Example: Resolve("UI/Menu.xml", "french")
    // tries media/locale/french/ui/menu.xml and then media/ui/menu.xml. An empty locale skips the
    // first check.
    std::string lower = Lower(resourcePath);
    if (!locale.empty() && HasEntry("media/locale/" + locale + "/" + lower))
        return "media/locale/" + locale + "/" + lower;
    if (HasEntry("media/" + lower))
        return "media/" + lower;
    return "";
}

std::unique_ptr<XmlDocument> LoadXml(const std::string& path) {
    FilePackStream& pack = Pack();
    IIOStream* s = pack.CreateStream(FilePath(path.c_str()), 1);
    if (!s)
        return nullptr;
    auto doc = std::make_unique<XmlDocument>();
    doc->Load(s);
    pack.CloseStream(s);
    // A load that produced no root counts as unparsable, and the unique_ptr frees the document.
    if (!doc->GetRoot())
        return nullptr;
    return doc;
}

bool ParseXmlBytes(const u8* data, i32 size, XmlDocument& doc) {
    // The size argument is kept at least 1, so a zero or negative size still builds a stream.
    // Writing is skipped in that case, and the position goes back to 0 so Load reads from the
    // start.
    MemoryStream stream(FilePath(""), size > 0 ? size : 1, 0, StreamModeReadWrite);
    if (size > 0 && stream.Write(data, static_cast<u32>(size)) != static_cast<u32>(size))
        return false;
    stream.SetPosition(0);
    doc.Load(&stream);
    return doc.GetRoot() != nullptr;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        // Each wchar_t becomes one, two or three UTF-8 bytes by code point. Example: 0xE9 gives
        // 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9. A null pointer gives "".
        uint32_t cp = static_cast<uint32_t>(*text);
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::wstring Wide(const std::string& s) {
    std::wstring out;
    // The byte is read as unsigned first, so bytes above 127 become 128 to 255 rather than
    // negative values.
    for (char c : s)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool DecodePng(const std::vector<uint8_t>& bytes, Rgba& out) {
    // The pack keeps its pictures raw (tools/packtool/RawPicture.h).
    uint32_t rw = 0, rh = 0;
    // The raw picture layout is tried first. SOIL decodes the bytes as an image file only when
    // RawPicture::Read rejects them.
    if (RawPicture::Read(bytes, &rw, &rh, &out.px)) {
        out.w = static_cast<int>(rw);
        out.h = static_cast<int>(rh);
        return true;
    }
    static std::mutex soilLock;  // SOIL's decoder is not thread-safe
    std::lock_guard<std::mutex> hold(soilLock);
    int w = 0, h = 0, channels = 0;
    unsigned char* px = SOIL_load_image_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h,
                                                    &channels, SOIL_LOAD_RGBA);
    if (!px)
        return false;
    out.w = w;
    out.h = h;
    // SOIL_LOAD_RGBA forces four channels whatever the file holds, so the buffer is w*h*4 bytes.
    // It is copied out, then freed.
    out.px.assign(px, px + size_t(w) * h * 4);
    SOIL_free_image_data(px);
    return true;
}

}  // namespace assettest
