// assetgen <data-folder> <bundle-folder> <work-folder>
//
// Writes every resource of the game under <bundle>/media (the pack tool packs that folder):
// resource description, settings and text tables per locale, image atlases and their
// descriptions, skin pictures, the loading picture and the sound banks with their media.
// Into the work folder go the two character lists for the font tool (chars_latin.txt for
// the Latin locales, chars_japanese.txt for Japanese) and the banks' description texts.
#include "AssetGen.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

using namespace assets;

namespace {

const char* const kLocales[] = {"english", "french", "german", "spanish", "japanese"};

void AppendUtf8Chars(const std::string& text, std::set<uint32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        int len = 1;
        if (c >= 0xF0)
            cp = c & 0x07, len = 4;
        else if (c >= 0xE0)
            cp = c & 0x0F, len = 3;
        else if (c >= 0xC0)
            cp = c & 0x1F, len = 2;
        for (int k = 1; k < len && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += len;
        if (cp != '|')  // crowd lines are split at '|', which is never shown
            out.insert(cp);
    }
}

std::string Utf8(const std::set<uint32_t>& chars) {
    std::string s;
    for (uint32_t cp : chars) {
        if (cp < 0x80)
            s += static_cast<char>(cp);
        else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s + "\n";
}

std::string ResourcesXml(const std::vector<SkinInfo>& skins) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Resources>\n";
    x << "  <Startup>\n"
         "    <Resource type=\"raw\" name=\"xml_settings\" path=\"settings.xml\"/>\n"
         "    <Resource type=\"animation\" name=\"background_loading\" path=\"game/loading.png\"/>\n"
         "  </Startup>\n";
    x << "  <LoadXML>\n"
         "    <Resource type=\"raw\" name=\"xml_fontpack\" path=\"fontpack.xml\"/>\n"
         "    <Resource type=\"raw\" name=\"xml_uipack\" path=\"uipack.xml\"/>\n"
         "    <Resource type=\"raw\" name=\"xml_skinpack\" path=\"skinpack.xml\"/>\n"
         "    <Resource type=\"raw\" name=\"xml_stadiumpack\" path=\"stadiumpack.xml\"/>\n"
         "  </LoadXML>\n";
    // Multi-frame sprites are explicit animations (atlas entries are single frames).
    x << "  <UI>\n"
         "    <Resource type=\"animation\" name=\"tutorial_hand\" path=\"game/tutorial_hand.png\" w=\"58\" "
         "h=\"96\" frames=\"2\" "
         "framesX=\"2\"/>\n"
         "    <Resource type=\"animation\" name=\"friend_skin_icons\" path=\"game/friend_skin_icons.png\" "
         "w=\"64\" h=\"64\" frames=\""
      << skins.size() << "\" framesX=\"" << skins.size() << "\"/>\n"
      << "  </UI>\n";
    x << "  <Menu>\n  </Menu>\n";
    x << "  <Game>\n"
         "    <Resource type=\"animation\" name=\"people\" path=\"game/people.png\" w=\""
      << kPeopleCellW << "\" h=\"" << kPeopleCellH << "\" frames=\"" << kPeopleFrames << "\" framesX=\""
      << kPeopleColumns
      << "\"/>\n"
         "    <Resource type=\"animation\" name=\"stadium_skater\" path=\"game/stadium_skater.png\" w=\""
      << kSkaterCellW << "\" h=\"" << kSkaterCellH << "\" frames=\"" << kSkaterFrames << "\" framesX=\""
      << kSkaterColumns
      << "\"/>\n"
         "  </Game>\n";
    x << "  <Skins>\n";
    for (const SkinInfo& s : skins) {
        if (s.res == "skin12")
            continue;  // the stadium skin uses the stadium pictures, always loaded
        x << "    <" << s.res << ">\n"
          << "      <Resource type=\"animation\" name=\"skin_bg\" path=\"skins/" << s.res << "/bg.png\"/>\n"
          << "      <Resource type=\"animation\" name=\"skin_hp\" path=\"skins/" << s.res << "/hp.png\"/>\n"
          << "      <Resource type=\"animation\" name=\"skin_skater\" path=\"skins/" << s.res
          << "/skater.png\" w=\"" << kSkaterCellW << "\" h=\"" << kSkaterCellH << "\" frames=\""
          << kSkaterFrames << "\" framesX=\"" << kSkaterColumns << "\"/>\n"
          << "      <Resource type=\"animation\" name=\"skin_band\" path=\"skins/" << s.res
          << "/band.png\"/>\n"
          << "    </" << s.res << ">\n";
    }
    x << "  </Skins>\n</Resources>\n";
    return x.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: assetgen <data-folder> <bundle-folder> <work-folder>\n");
        return 2;
    }
    const std::string data = argv[1], bundle = argv[2], work = argv[3];
    const std::string charsLatin = work + "/chars_latin.txt", charsJapanese = work + "/chars_japanese.txt";
    const std::string media = bundle + "/media";
    std::filesystem::remove_all(media);
    MakeDirs(media);

    std::vector<SkinInfo> skins = ReadSkins(data + "/skins.txt");

    // Settings per locale; English also at the plain path as the fallback.
    std::set<uint32_t> latin, japanese;
    // Beyond the texts: ASCII, Latin-1 and common punctuation, for names the game shows
    // (skins, friends) and texts edited later without a new font.
    for (uint32_t c = 32; c < 127; ++c)
        latin.insert(c);
    for (uint32_t c = 0xA0; c <= 0xFF; ++c)
        latin.insert(c);
    for (uint32_t c :
         {0x152u, 0x153u, 0x20ACu, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x2013u, 0x2014u, 0x2022u})
        latin.insert(c);
    for (const char* loc : kLocales) {
        TextTable t = ReadTextTable(data + "/" + loc + ".txt", loc);
        std::string xml = SettingsXml(skins, t);
        WriteText(media + "/locale/" + loc + "/settings.xml", xml);
        if (std::string(loc) == "english")
            WriteText(media + "/settings.xml", xml);
        for (const auto& e : t.entries)
            AppendUtf8Chars(e.second, std::string(loc) == "japanese" ? japanese : latin);
        for (const SkinInfo& s : skins)
            AppendUtf8Chars(s.name, std::string(loc) == "japanese" ? japanese : latin);
    }
    // Japanese players still see Latin names (friends, skins): give that font the Latin set too.
    japanese.insert(latin.begin(), latin.end());
    WriteText(charsLatin, Utf8(latin));
    WriteText(charsJapanese, Utf8(japanese));

    WriteText(media + "/resources.xml", ResourcesXml(skins));

    {
        // The stadium's opaque backdrop is a picture of its own (the pack keeps an opaque
        // picture at 16 bits a pixel); its ramp, crowd and lights fill the rows the ui
        // sprites leave free in their atlas, which is always loaded too.
        std::vector<Sprite> ui = DrawUiSprites(), stadium = DrawStadiumSprites(), backdrop;
        for (Sprite& s : stadium) {
            if (s.name == "stadium_bg")
                backdrop.push_back(std::move(s));
            else
                ui.push_back(std::move(s));
        }
        BuildAtlas("ui.png", ui, media + "/game/ui.png", media + "/uipack.xml", "Atlas");
        BuildAtlas("stadium.png", backdrop, media + "/game/stadium.png", media + "/stadiumpack.xml", "Atlas");
    }
    {
        std::vector<Sprite> sk = DrawSkinPackSprites(skins);
        BuildAtlas("skins.png", sk, media + "/game/skins.png", media + "/skinpack.xml", "Atlas");
    }
    WritePng(DrawPeopleSheet(), media + "/game/people.png");
    WritePng(DrawTutorialHand(), media + "/game/tutorial_hand.png");
    WritePng(DrawFriendSkinIcons(skins, 64), media + "/game/friend_skin_icons.png");
    WritePng(DrawLoadingPicture(), media + "/game/loading.png");
    for (const SkinInfo& s : skins) {
        if (s.res == "skin12")
            WritePng(DrawSkaterSheet(s), media + "/game/stadium_skater.png");
        else {
            WritePng(DrawBackdrop(s.theme), media + "/skins/" + s.res + "/bg.png");
            WritePng(DrawHalfPipe(s.theme), media + "/skins/" + s.res + "/hp.png");
            WritePng(DrawBand(s.theme), media + "/skins/" + s.res + "/band.png");
            WritePng(DrawSkaterSheet(s), media + "/skins/" + s.res + "/skater.png");
        }
    }
    MakeDirs(media + "/sound");
    WriteSounds(media + "/sound", work);
    return 0;
}
