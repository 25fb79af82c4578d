// The font tool's output read by the engine: a font rendered from the system's DejaVu and IPA
// faces, loaded through the "font" maker and placed as the font atlas description says.
#include "TextTestSupport.h"

#include "Tessam/Graphics/Text/FontMaker.h"
#include "Tessam/Graphics/Text/TextFormat.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>

#ifdef FONTBUILD_PATH

namespace {

const char* kLatinFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kJapaneseFace = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, which the
// size checks below catch.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST(FontBuildOutput, LoadsAndPlacesEveryGlyph) {
    // The tool is run on these exact paths, so without both faces there is nothing to test.
    if (access(kLatinFace, R_OK) != 0 || access(kJapaneseFace, R_OK) != 0)
        GTEST_SKIP() << "system faces not installed";
    // mkdtemp replaces the XXXXXX in place, so dirTemplate then holds the folder it made.
    char dirTemplate[] = "/tmp/tessam-fontbuild-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate;
    {
        // The inner scope closes the stream, flushing chars.txt before the tool reads it.
        std::ofstream chars(dir + "/chars.txt");
        chars
            << "AV "
               "Wa.,!?\xE3\x81\x82\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x80\x81\xE3\x80\x8C\xE3\x80\x8D";  // あ日本語、「」
    }
    std::string command = std::string(FONTBUILD_PATH) + " --chars " + dir + "/chars.txt --image " + dir +
                          "/fonts.png --atlas " + dir + "/fontpack.xml --psg-dir " + dir +
                          " small:20:1:1:0:" + kLatinFace + ":" + kJapaneseFace + " > /dev/null";
    // std::system returns 0 only when the tool exits cleanly; on failure the command is printed.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<uint8_t> png = ReadFile(dir + "/fonts.png");
    // A PNG begins with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so its big-endian width and height sit at bytes 16..23.
    ASSERT_GT(png.size(), 24u);
    // E.g. bytes 00 00 01 00 give 256.
    u32 pngW = (u32(png[16]) << 24) | (u32(png[17]) << 16) | (u32(png[18]) << 8) | png[19];
    u32 pngH = (u32(png[20]) << 24) | (u32(png[21]) << 16) | (u32(png[22]) << 8) | png[23];
    std::smatch m;
    std::string atlas = ReadText(dir + "/fontpack.xml");
    // Captures the x, y, w and h of the "small" region in the atlas, in pixels.
    ASSERT_TRUE(std::regex_search(
        atlas, m, std::regex("n=\"small\" x=\"(\\d+)\" y=\"(\\d+)\" w=\"(\\d+)\" h=\"(\\d+)\"")))
        << atlas;

    ResourceLoader* loader = ResourceLoader::Instance();
    // The texture gets the PNG's size, so a uv times that size gives atlas pixels.
    FakeTexture* texture = new FakeTexture("fonts.png", pngW, pngH);
    loader->AddResource(texture);
    std::vector<uint8_t> psg = ReadFile(dir + "/small.psg");
    // Named "fd_small", the name the "data" parameter below points at.
    RawResource* raw = new RawResource("fd_small", static_cast<i32>(psg.size()));
    std::memcpy(raw->GetData(), psg.data(), psg.size());
    loader->AddResource(raw);

    // Widens each char by itself, which is enough for the ASCII digits the regex captured.
    auto wide = [](const std::string& s) {
        return CString<wchar_t>(std::wstring(s.begin(), s.end()).c_str());
    };
    ResourceParams params;
    params.AddParam(L"name", L"small");
    params.AddParam(L"data", L"fd_small");
    params.AddParam(L"image", L"fonts.png");
    params.AddParam(L"x", wide(m[1]));
    params.AddParam(L"y", wide(m[2]));
    params.AddParam(L"srcW", wide(m[3]));
    params.AddParam(L"srcH", wide(m[4]));
    FontMaker maker;
    std::unique_ptr<IResource> made(maker.Make(&params, nullptr));
    BitMapFont* font = dynamic_cast<BitMapFont*>(made.get());
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->GetMetrics()->ascent, 0);
    EXPECT_LT(font->GetMetrics()->descent, 0);

    for (u32 c : {u32('A'), u32('W'), 0x3042u, 0x65E5u, 0x8A9Eu, 0x3001u}) {
        const Glyph* g = font->GetGlyph(c);
        ASSERT_FALSE(IsMissingGlyph(g)) << std::hex << c;
        EXPECT_GT(g->GetAdvance(), 0) << std::hex << c;
        // Placed uvs cover exactly the glyph's box in the atlas's pixels, inside the font's region.
        EXPECT_NEAR((g->uv[2] - g->uv[0]) * pngW, g->box[0], 0.01) << std::hex << c;
        EXPECT_NEAR((g->uv[3] - g->uv[1]) * pngH, g->box[1], 0.01) << std::hex << c;
        // A glyph's left edge must lie at or right of the region's x, and its right and bottom
        // edges inside x+w and y+h.
        EXPECT_GE(g->uv[0] * pngW, std::stof(m[1]) - 0.01f);
        EXPECT_LE(g->uv[2] * pngW, std::stof(m[1]) + std::stof(m[3]) + 0.01f);
        EXPECT_LE(g->uv[3] * pngH, std::stof(m[2]) + std::stof(m[4]) + 0.01f);
    }
    EXPECT_FALSE(IsMissingGlyph(font->GetGlyph(' '))) << "whitespace needs a record for its advance";
    EXPECT_LT(font->GetKerning('A', 'V'), 0) << "DejaVu kerns A-V";

    TextFormat format;
    format.SetFont(font);
    format.SetAlignment(TEXTALIGN_WORDWRAP);
    // A width of 2.5 advances of 日 fits at most two such glyphs a line, so the nine characters
    // must wrap onto two lines or more.
    format.SetBounds(0, 0, static_cast<i32>(font->GetGlyph(0x65E5)->GetAdvance() * 2.5f), 100);
    format.SetText(L"日本語、日本「語」");
    ASSERT_GE(format.GetLineCount(), 2);
    // From the second line on, no line may start with a character IsNoStartChar flags.
    for (i32 i = 1; i < format.GetLineCount(); ++i) {
        wchar_t first = format.GetText()[format.GetLine(i).start];
        EXPECT_FALSE(IsNoStartChar(static_cast<u32>(first))) << "line " << i;
    }

    // Unloads the shared loader's resources, among them the texture and data added above, before
    // the folder is removed.
    loader->UnloadAll();
    std::filesystem::remove_all(dir);
}

#endif
