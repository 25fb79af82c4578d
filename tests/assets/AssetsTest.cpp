// The built pack holds everything the game reads, in the formats the engine reads, and the
// asset build is deterministic. Every file is read back through the game's own pack reader.
#include "AssetsTestSupport.h"
#include "RawPicture.h"

#include "FontFile.h"
#include "SoundBankFormat.h"
#include "SoundWav.h"
#include "Tessam/Resources/PackCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

using namespace assettest;

namespace {

struct Entry {
    std::string name, type, path, group;
};

void CollectResources(XmlNode* node, const std::string& group, std::vector<Entry>& out) {
    for (i32 i = 0; i < node->GetChildCount(); ++i) {
        XmlNode* child = node->GetChild(i);
        std::string name = Narrow(child->GetName());
        if (name == "Resource") {
            auto attr = [child](const wchar_t* a) { return Narrow(child->GetAttribute(a)); };
            out.push_back({Lower(attr(L"name")), Lower(attr(L"type")), attr(L"path"), group});
        } else
            CollectResources(child, group.empty() ? name : group + "/" + name, out);
    }
}

std::vector<Entry> ResourceDescription() {
    std::unique_ptr<XmlDocument> doc = LoadXml("media/resources.xml");
    std::vector<Entry> out;
    if (doc)
        CollectResources(doc->GetRoot(), "", out);
    return out;
}

const Entry* FindEntry(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// The size of a picture of the pack: kept raw (tools/packtool/RawPicture.h) or as PNG.
bool PngSize(const std::vector<uint8_t>& png, int& w, int& h) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto le = [&png](size_t at) {
        return int(png[at]) | int(png[at + 1]) << 8 | int(png[at + 2]) << 16 | int(png[at + 3]) << 24;
    };
    if (png.size() >= RawPicture::kHeaderSize && le(0) == 0x03525650) {
        w = le(28);
        h = le(24);
        return true;
    }
    if (png.size() < 24 || std::memcmp(png.data(), sig, 8) != 0)
        return false;
    auto be = [&png](size_t at) {
        return int(png[at]) << 24 | int(png[at + 1]) << 16 | int(png[at + 2]) << 8 | int(png[at + 3]);
    };
    w = be(16);
    h = be(20);
    return true;
}

bool PowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

int NextPowerOfTwo(int v) {
    int p = 2;
    while (p < v)
        p *= 2;
    return p;
}

struct AtlasSprite {
    std::string name;
    int x, y, w, h;
};

// An atlas description as the game reads it: its texture path and its sprites.
bool ReadAtlas(const std::string& path, std::string& image, std::vector<AtlasSprite>& sprites) {
    std::unique_ptr<XmlDocument> doc = LoadXml(path);
    if (!doc)
        return false;
    XmlNode* root = doc->GetRoot();
    image = Lower(Narrow(root->GetAttribute(L"imagePath")));
    for (i32 i = 0; i < root->GetChildCount(); ++i) {
        XmlNode* c = root->GetChild(i);
        std::string n = Narrow(c->GetAttribute(L"n"));
        n = Lower(n.substr(0, n.find('.')));
        sprites.push_back({n, std::atoi(Narrow(c->GetAttribute(L"x")).c_str()),
                           std::atoi(Narrow(c->GetAttribute(L"y")).c_str()),
                           std::atoi(Narrow(c->GetAttribute(L"w")).c_str()),
                           std::atoi(Narrow(c->GetAttribute(L"h")).c_str())});
    }
    return true;
}

// The sprite names of one locale's loading script: atlases, fonts and the UI/Menu/Game groups.
std::vector<std::string> LoadingScriptNames(const std::string& locale) {
    std::vector<std::string> names;
    for (const char* a : {"uipack.xml", "skinpack.xml", "stadiumpack.xml"}) {
        std::string image;
        std::vector<AtlasSprite> sprites;
        if (!ReadAtlas(Resolve(a, locale), image, sprites))
            continue;
        names.push_back(image.substr(0, image.find('.')));
        for (const AtlasSprite& s : sprites)
            names.push_back(s.name);
    }
    std::string image;
    std::vector<AtlasSprite> fonts;
    if (ReadAtlas(Resolve("fontpack.xml", locale), image, fonts)) {
        names.push_back(image.substr(0, image.find('.')));
        for (const AtlasSprite& f : fonts) {
            names.push_back(f.name);
            names.push_back("fd_" + f.name);
        }
    }
    for (const Entry& e : ResourceDescription())
        if (e.group == "UI" || e.group == "Menu" || e.group == "Game")
            names.push_back(e.name);
    return names;
}

const char* const kInventory[] = {
    // start-up
    "xml_settings", "xml_fontpack", "xml_uipack", "xml_skinpack", "xml_stadiumpack", "background_loading",
    // fonts
    "white_text_38", "white_text_74", "bubble_text_21",
    // UI
    "logo", "cash", "play_button", "trophy_button", "selecting_circle", "tag_new", "leaderboard_button",
    "rate_button", "thumbsup_button", "sound_button", "back_button", "unlock_bg", "ok_button", "yes_button",
    "no_button", "play_video_button", "stats_button", "facebook_button", "game_center_button",
    "gamecenter_bg", "background_tile_purple_medium", "background_tile_purple_light", "friend_icon",
    "player_icon", "facebook_connect_button", "invite_friends_button", "friend_list_frame_shadow",
    "network_logo", "friend_skin_icons", "gif_frame", "share_button", "spacer", "popup_texture", "scroll_bar",
    "exclaim", "tutorial_hand", "streak_particle", "spark_particle", "fever_light", "loading_pip",
    "speech_bubble",
    // stadium
    "stadium_bg", "stadium_hp", "crowd", "star", "light_beam", "stadium_skater", "people"};

const char* const kTextKeys[] = {"Leaderboard_alltime",
                                 "AppRating_URL",
                                 "Publisher_URL",
                                 "NotConnected_Title",
                                 "NotConnected_Msg",
                                 "MsgButton_Ok",
                                 "AskVideo",
                                 "NoVideo",
                                 "LastScoreHeader",
                                 "BestScoreHeader",
                                 "ChooseSkinMenu",
                                 "RewardThanks",
                                 "RewardCash",
                                 "ChooseSkinHeader",
                                 "SkinUnlocked",
                                 "Connecting",
                                 "CompeteWithFriends",
                                 "FriendListPlayer",
                                 "NoScore",
                                 "FriendListConnectReward",
                                 "FriendListConnect",
                                 "FriendListInvite",
                                 "Exclaim",
                                 "Exclaim_Flip_2",
                                 "Exclaim_Flip_3",
                                 "Exclaim_Flip_4",
                                 "Exclaim_Bummer",
                                 "Trick_FrontSpin",
                                 "Trick_BackSpin",
                                 "Trick_FrontQuick",
                                 "Trick_BackQuick",
                                 "Trick_FrontPlant",
                                 "Trick_BackPlant",
                                 "Trick_Fakie",
                                 "Trick_Grind",
                                 "SpinCount",
                                 "NewHighScore",
                                 "Score",
                                 "CreatingGif",
                                 "StatBestScore",
                                 "StatBestCash",
                                 "StatBestPerfectCount",
                                 "StatBestPerfectChain",
                                 "StatMostFlips",
                                 "StatBestInverts",
                                 "StatBestQuick",
                                 "StatBestGrind",
                                 "StatBestSlide",
                                 "TutorialTap",
                                 "TooSoon",
                                 "TooLate",
                                 "Perfect",
                                 "Good",
                                 "Decent",
                                 "Fever"};

struct Skin {
    std::wstring name, res, sex;
    int cash, icon;
    bool wellFormed;  // all five attributes there, cash and icon decimal, sex male or female
};

bool Decimal(const std::wstring& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::vector<Skin> ReadSkins(XmlDocument& doc) {
    std::vector<Skin> out;
    XmlNode* skins = doc.FindNode(L"Settings/Skins");
    if (!skins)
        return out;
    for (i32 i = 0; i < skins->GetChildCount(); ++i) {
        XmlNode* s = skins->GetChild(i);
        auto a = [s](const wchar_t* n) {
            return std::wstring(s->GetAttribute(n) ? s->GetAttribute(n) : L"");
        };
        // the game reads a missing number as 0, so skin 0 would pass the value checks without them
        bool wellFormed = Narrow(s->GetName()) == "Skin" && s->GetAttribute(L"name") &&
                          s->GetAttribute(L"res") && Decimal(a(L"cash")) && Decimal(a(L"icon")) &&
                          (a(L"sex") == L"male" || a(L"sex") == L"female");
        out.push_back({a(L"name"), a(L"res"), a(L"sex"), std::atoi(Narrow(a(L"cash").c_str()).c_str()),
                       std::atoi(Narrow(a(L"icon").c_str()).c_str()), wellFormed});
    }
    return out;
}

std::map<std::string, std::wstring> ReadTexts(XmlDocument& doc) {
    std::map<std::string, std::wstring> out;
    XmlNode* strings = doc.FindNode(L"Settings/Strings");
    if (!strings)
        return out;
    for (i32 i = 0; i < strings->GetChildCount(); ++i) {
        XmlNode* s = strings->GetChild(i);
        if (Narrow(s->GetName()) == "String" && s->GetAttribute(L"name"))
            out[Narrow(s->GetAttribute(L"name"))] = s->GetValue();
    }
    return out;
}

bool NameChar(wchar_t c) {
    return c == L'_' || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
}

}  // namespace

TEST(AssetPack, OpensWithTheGameKeyAndHoldsTheResourceDescription) {
    ASSERT_TRUE(Pack().IsOpen()) << Pack().GetLastError();
    ASSERT_NE(LoadXml("media/resources.xml"), nullptr);
    for (const char* group :
         {"Resources/Startup", "Resources/LoadXML", "Resources/UI", "Resources/Menu", "Resources/Game"})
        EXPECT_NE(LoadXml("media/resources.xml")->FindNode(Wide(group).c_str()), nullptr) << group;
}

TEST(AssetPack, ListsEveryResourceOfTheInventoryOnceInEveryLocale) {
    std::vector<Entry> description = ResourceDescription();
    for (const char* locale : kLocales) {
        std::vector<std::string> names = LoadingScriptNames(locale);
        for (const Entry& e : description)
            if (e.group == "Startup" || e.group == "LoadXML")
                names.push_back(e.name);
        std::map<std::string, int> count;
        for (const std::string& n : names)
            ++count[n];
        for (const auto& [n, c] : count)
            EXPECT_EQ(c, 1) << locale << ": " << n << " is named " << c
                            << " times (script entries merge by name)";
        for (const char* want : kInventory)
            EXPECT_EQ(count.count(want), 1u) << locale << ": missing " << want;
        std::unique_ptr<XmlDocument> settings = LoadXml(Resolve("settings.xml", locale));
        ASSERT_NE(settings, nullptr) << locale;
        size_t skins = ReadSkins(*settings).size();
        for (size_t i = 0; i < skins; ++i)
            EXPECT_EQ(count.count("location" + std::to_string(i)), 1u) << locale << ": missing location" << i;
    }
}

TEST(AssetPack, EveryPathResolvesInEveryLocale) {
    for (const char* locale : kLocales) {
        for (const Entry& e : ResourceDescription()) {
            if (!e.path.empty()) {
                EXPECT_FALSE(Resolve(e.path, locale).empty())
                    << locale << ": " << e.group << " " << e.name << " " << e.path;
            }
        }
        for (const char* a : {"uipack.xml", "skinpack.xml", "stadiumpack.xml"}) {
            std::string image;
            std::vector<AtlasSprite> sprites;
            ASSERT_TRUE(ReadAtlas(Resolve(a, locale), image, sprites)) << a;
            std::vector<uint8_t> png;
            ASSERT_TRUE(ReadEntry(Resolve("game/" + image, locale), png)) << image;
            int w = 0, h = 0;
            ASSERT_TRUE(PngSize(png, w, h));
            for (size_t i = 0; i < sprites.size(); ++i) {
                const AtlasSprite& s = sprites[i];
                EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.w > 0 && s.h > 0 && s.x + s.w <= w && s.y + s.h <= h)
                    << s.name;
                for (size_t j = 0; j < i; ++j) {
                    const AtlasSprite& o = sprites[j];
                    bool apart = s.x + s.w <= o.x || o.x + o.w <= s.x || s.y + s.h <= o.y || o.y + o.h <= s.y;
                    EXPECT_TRUE(apart) << s.name << " overlaps " << o.name;
                }
            }
        }
        std::string image;
        std::vector<AtlasSprite> fonts;
        ASSERT_TRUE(ReadAtlas(Resolve("fontpack.xml", locale), image, fonts));
        EXPECT_FALSE(Resolve("fonts/" + image, locale).empty());
        for (const AtlasSprite& f : fonts)
            EXPECT_FALSE(Resolve("fonts/" + f.name + ".psg", locale).empty()) << f.name;
    }
}

// The pack paths of a locale's atlas pictures, loaded for the whole game: the three sprite atlases
// and the font picture (fewer when a description does not read).
std::vector<std::string> AtlasPictures(const char* locale) {
    std::vector<std::string> pictures;
    for (const char* a : {"uipack.xml", "skinpack.xml", "stadiumpack.xml", "fontpack.xml"}) {
        std::string image;
        std::vector<AtlasSprite> sprites;
        if (ReadAtlas(Resolve(a, locale), image, sprites))
            pictures.push_back(
                Resolve((std::strcmp(a, "fontpack.xml") == 0 ? "fonts/" : "game/") + image, locale));
    }
    return pictures;
}

TEST(AssetPack, EveryPictureHasPowerOfTwoSidesButTheAtlases) {
    // The texture loader may scale other sizes up; every picture is made to fit exactly. The
    // sprite atlases and the font pictures are as large as what they hold needs and kept raw in
    // the pack, which the loader uploads at their own size.
    std::set<std::string> atlases;
    for (const char* locale : kLocales)
        for (const std::string& path : AtlasPictures(locale))
            atlases.insert(path);
    int pictures = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(BundleDir())) {
        if (file.path().extension() != ".png")
            continue;
        std::string rel = std::filesystem::relative(file.path(), BundleDir()).string();
        std::vector<uint8_t> png;
        ASSERT_TRUE(ReadEntry(rel, png)) << rel << " is not in the pack";
        int w = 0, h = 0;
        ASSERT_TRUE(PngSize(png, w, h)) << rel;
        if (atlases.count(rel) == 0) {
            EXPECT_TRUE(PowerOfTwo(w) && PowerOfTwo(h)) << rel << " is " << w << " x " << h;
        } else {
            uint32_t rw = 0, rh = 0;
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(RawPicture::Read(png, &rw, &rh, &rgba)) << rel << " is not kept raw";
            EXPECT_EQ(rw, uint32_t(w)) << rel;
            EXPECT_EQ(rh, uint32_t(h)) << rel;
        }
        ++pictures;
    }
    // three sprite atlases, the Latin and the Japanese font pictures
    EXPECT_EQ(atlases.size(), 5u);
    EXPECT_GT(pictures, 20);
}

// llvmpipe keeps its own copy of every texture: the three atlases and the font picture are
// loaded for the whole game, so their texture bytes count in every round. Opaque pictures are
// kept at 16 bits, and the atlases are only as large as their sprites need.
TEST(AssetPack, PicturesLoadedForTheWholeGameStayWithinTheirBudget) {
    constexpr size_t kBudget = 12u << 20;
    for (const char* locale : {"english", "german"}) {
        size_t bytes = 0;
        const std::vector<std::string> pictures = AtlasPictures(locale);
        ASSERT_EQ(pictures.size(), 4u) << locale;
        for (const std::string& path : pictures) {
            std::vector<uint8_t> raw;
            ASSERT_TRUE(ReadEntry(path, raw)) << path;
            ASSERT_GT(raw.size(), RawPicture::kHeaderSize) << path << " is not kept raw";
            bytes += raw.size() - RawPicture::kHeaderSize;
        }
        EXPECT_LE(bytes, kBudget) << locale << ": " << bytes / 1024 << " KB of textures";
    }
}

// The fonts share one picture, each in its own region (side by side or stacked): no two
// regions overlap and each lies inside the picture.
TEST(AssetFonts, FontRegionsAreApartInsideTheirPicture) {
    for (const char* locale : kLocales) {
        std::string image;
        std::vector<AtlasSprite> fonts;
        ASSERT_TRUE(ReadAtlas(Resolve("fontpack.xml", locale), image, fonts));
        std::vector<uint8_t> png;
        ASSERT_TRUE(ReadEntry(Resolve("fonts/" + image, locale), png));
        int w = 0, h = 0;
        ASSERT_TRUE(PngSize(png, w, h));
        for (size_t i = 0; i < fonts.size(); ++i) {
            const AtlasSprite& f = fonts[i];
            EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.w > 0 && f.h > 0 && f.x + f.w <= w && f.y + f.h <= h)
                << locale << " " << f.name;
            for (size_t j = 0; j < i; ++j) {
                const AtlasSprite& o = fonts[j];
                EXPECT_TRUE(f.x + f.w <= o.x || o.x + o.w <= f.x || f.y + f.h <= o.y || o.y + o.h <= f.y)
                    << locale << " " << f.name << " overlaps " << o.name;
            }
        }
    }
}

TEST(AssetSettings, SkinsAreTheSameInEveryLocaleAndFollowTheRules) {
    std::vector<Skin> first;
    std::unique_ptr<XmlDocument> description = LoadXml("media/resources.xml");
    ASSERT_NE(description, nullptr);
    for (const char* locale : kLocales) {
        std::unique_ptr<XmlDocument> doc = LoadXml(Resolve("settings.xml", locale));
        ASSERT_NE(doc, nullptr) << locale;
        std::vector<Skin> skins = ReadSkins(*doc);
        ASSERT_GE(skins.size(), 6u);
        ASSERT_LE(skins.size(), 10u);
        EXPECT_EQ(skins.front().cash, 0);
        EXPECT_EQ(skins.back().res, L"skin12");
        bool female = false;
        for (size_t i = 0; i < skins.size(); ++i) {
            EXPECT_TRUE(skins[i].wellFormed) << locale << " skin " << i;
            EXPECT_EQ(skins[i].icon, int(i));
            EXPECT_FALSE(skins[i].name.empty());
            if (i > 0) {
                EXPECT_GT(skins[i].cash, skins[i - 1].cash) << "prices ascend";
            }
            female = female || skins[i].sex == L"female";
            if (i + 1 < skins.size()) {
                // the skin's own group with its four pictures, found as the game finds it
                std::wstring path = L"Resources/Skins/" + skins[i].res;
                XmlNode* group = description->FindNode(path.c_str());
                ASSERT_NE(group, nullptr) << Narrow(path.c_str());
                std::set<std::string> names;
                for (i32 k = 0; k < group->GetChildCount(); ++k)
                    names.insert(Narrow(group->GetChild(k)->GetAttribute(L"name")));
                EXPECT_EQ(names, (std::set<std::string>{"skin_bg", "skin_hp", "skin_skater", "skin_band"}));
            }
        }
        EXPECT_TRUE(female);
        if (first.empty())
            first = skins;
        else
            for (size_t i = 0; i < skins.size(); ++i)
                EXPECT_TRUE(skins[i].res == first[i].res && skins[i].cash == first[i].cash) << locale;
    }
}

TEST(AssetTexts, EveryKeyExistsInEveryLocaleAndEveryReferenceResolves) {
    for (const char* locale : kLocales) {
        std::unique_ptr<XmlDocument> doc = LoadXml(Resolve("settings.xml", locale));
        ASSERT_NE(doc, nullptr) << locale;
        std::map<std::string, std::wstring> texts = ReadTexts(*doc);
        for (const char* key : kTextKeys) {
            auto it = texts.find(key);
            ASSERT_NE(it, texts.end()) << locale << ": " << key;
            EXPECT_FALSE(it->second.empty()) << locale << ": " << key;
        }
        std::map<std::string, std::vector<std::string>> refs;
        for (const auto& [key, text] : texts) {
            for (size_t p = text.find(L'#'); p != std::wstring::npos; p = text.find(L'#', p + 1)) {
                size_t e = p + 1;
                while (e < text.size() && NameChar(text[e]))
                    ++e;
                std::string ref = Narrow(text.substr(p + 1, e - p - 1).c_str());
                if (!ref.empty()) {
                    EXPECT_EQ(texts.count(ref), 1u) << locale << ": " << key << " refers to " << ref;
                    refs[key].push_back(ref);
                }
            }
            if (key.rfind("Exclaim", 0) == 0)
                for (size_t s = 0, bar; s <= text.size(); s = bar + 1) {
                    bar = text.find(L'|', s);
                    if (bar == std::wstring::npos)
                        bar = text.size();
                    EXPECT_GT(bar, s) << locale << ": empty crowd line in " << key;
                }
        }
        // A text that includes itself, directly or through others, expands without end.
        std::map<std::string, int> state;  // 1 being expanded, 2 done
        std::function<bool(const std::string&)> cycleFrom = [&](const std::string& key) {
            if (state[key] == 2)
                return false;
            if (state[key] == 1)
                return true;
            state[key] = 1;
            for (const std::string& r : refs[key])
                if (cycleFrom(r))
                    return true;
            state[key] = 2;
            return false;
        };
        for (const auto& entry : texts)
            EXPECT_FALSE(cycleFrom(entry.first)) << locale << ": " << entry.first << " includes itself";
        // The round picks a second, different line from these two lists.
        for (const char* list : {"Exclaim", "Exclaim_Bummer"})
            EXPECT_GE(std::count(texts[list].begin(), texts[list].end(), L'|'), 1)
                << locale << ": " << list << " needs two lines";
        for (const char* url : {"AppRating_URL", "Publisher_URL"})
            EXPECT_EQ(texts[url].rfind(L"https://skarvo.invalid/", 0), 0u) << url;
    }
}

TEST(AssetFonts, EveryCharacterOfEveryLocaleHasAGlyph) {
    for (const char* locale : kLocales) {
        std::unique_ptr<XmlDocument> doc = LoadXml(Resolve("settings.xml", locale));
        ASSERT_NE(doc, nullptr);
        std::set<uint32_t> needed = {' ', '+', ',', '#'};
        for (char c = '0'; c <= '9'; ++c)
            needed.insert(static_cast<uint32_t>(c));
        for (const auto& [key, text] : ReadTexts(*doc))
            for (wchar_t c : text)
                if (c != L'|')
                    needed.insert(static_cast<uint32_t>(c));
        for (const Skin& s : ReadSkins(*doc))
            for (wchar_t c : s.name)
                needed.insert(static_cast<uint32_t>(c));

        std::string image;
        std::vector<AtlasSprite> fonts;
        ASSERT_TRUE(ReadAtlas(Resolve("fontpack.xml", locale), image, fonts));
        ASSERT_EQ(fonts.size(), 3u);
        for (const AtlasSprite& region : fonts) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(ReadEntry(Resolve("fonts/" + region.name + ".psg", locale), bytes));
            fontfile::Font font;
            std::string error;
            ASSERT_TRUE(fontfile::Read(bytes, font, &error)) << region.name << ": " << error;
            EXPECT_GT(font.ascent, 0.f);
            EXPECT_LT(font.descent, 0.f);
            EXPECT_GT(font.lineAdvance, 0.f);
            std::map<uint32_t, const fontfile::Glyph*> glyphs;
            const float pw = float(NextPowerOfTwo(region.w)), ph = float(NextPowerOfTwo(region.h));
            for (const fontfile::Glyph& g : font.glyphs) {
                EXPECT_EQ(glyphs.count(g.code), 0u) << "glyph twice";
                glyphs[g.code] = &g;
                if (g.box[0] > 0) {
                    // inside the font's own region of the shared image, the size the uvs promise
                    EXPECT_GE(g.uv[0], 0.f);
                    EXPECT_LE(g.uv[2] * pw, float(region.w) + 0.01f) << region.name << " " << g.code;
                    EXPECT_LE(g.uv[3] * ph, float(region.h) + 0.01f) << region.name << " " << g.code;
                    EXPECT_NEAR((g.uv[2] - g.uv[0]) * pw, g.box[0], 0.01f);
                    EXPECT_NEAR((g.uv[3] - g.uv[1]) * ph, g.box[1], 0.01f);
                }
            }
            // DejaVu carries kerning: the pairs come along, between glyphs the font has
            EXPECT_FALSE(font.kerning.empty()) << region.name;
            for (const fontfile::Kerning& k : font.kerning) {
                EXPECT_TRUE(glyphs.count(k.key >> 16) && glyphs.count(k.key & 0xFFFF)) << std::hex << k.key;
                EXPECT_NE(k.amount, 0.f);
            }
            for (uint32_t c : needed) {
                auto it = glyphs.find(c);
                ASSERT_NE(it, glyphs.end()) << locale << " " << region.name << " lacks U+" << std::hex << c;
                EXPECT_GT(it->second->metrics[2], 0.f) << "advance of U+" << std::hex << c;
                if (c != ' ' && c != 0x3000) {
                    EXPECT_GT(it->second->box[0], 0.f) << "empty picture for U+" << std::hex << c;
                }
            }
        }
    }
}

TEST(AssetSounds, EveryEventResolvesToMediaThatExist) {
    const uint32_t inventory[] = {
        0x9F4ECA07, 0x982806E0, 0x8A13F4BF, 0xBE259190, 0xF3D86D0E, 0xC12C3905, 0x4047554F, 0x12EED4E2,
        0x02C843D5, 0x42E4B15E, 0xED1E75FE, 0x04E699AD, 0x7F415425, 0x8B2723C8, 0x6FE9EC95, 0xAB3B2348,
        0xB88585DE, 0xD478E5B3, 0x41E480B0, 0x28346586, 0x13AF69B2, 0x26292219, 0xF81337E5, 0xF81337E4,
        0x310FFCC1, 0xB5AE6946, 0xC35D7A3A, 0x267A8D5B, 0xA7BA08BB, 0xC7C70B3C, 0xF8B6C09C, 0x5B7E0454};
    std::map<uint32_t, SoundBank::Event> events;
    std::set<uint32_t> played, looped;
    for (uint32_t bankId : {0x50c63a23u, 0xf1cc1687u}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadEntry("media/sound/" + std::to_string(bankId) + ".bnk", bytes)) << bankId;
        SoundBank::Bank bank;
        std::string error;
        ASSERT_TRUE(SoundBank::Parse(bytes.data(), bytes.size(), bank, error)) << error;
        EXPECT_EQ(bank.id, bankId);
        for (const SoundBank::Event& e : bank.events) {
            EXPECT_TRUE(events.emplace(e.id, e).second) << std::hex << e.id << " in both banks";
            for (const SoundBank::Action& a : e.actions)
                if (a.type == SoundBank::Play) {
                    played.insert(a.mediaId);
                    if (a.flags & SoundBank::Loop)
                        looped.insert(a.mediaId);
                    bool music = a.bus == SoundBank::kBusMusic;
                    EXPECT_TRUE(music || a.bus == SoundBank::kBusEffects);
                    EXPECT_EQ(music, a.mediaId == 1001u) << "only the music plays on the music bus";
                }
        }
    }
    for (uint32_t id : inventory)
        EXPECT_EQ(events.count(id), 1u) << "event 0x" << std::hex << id;
    EXPECT_EQ(looped, (std::set<uint32_t>{1001u, 1004u})) << "the music and the board roll loop";
    ASSERT_TRUE(events.count(0x9F4ECA07));
    EXPECT_EQ(events[0x9F4ECA07].actions.at(0).type, SoundBank::MuteBus);
    EXPECT_EQ(events[0x9F4ECA07].actions.at(0).bus, SoundBank::kBusMusic);
    // A full-screen ad shows with 0x02C843D5 (and the music restarts with 0x4047554F after it):
    // the game must fall silent under the ad, not play over it.
    ASSERT_TRUE(events.count(0x02C843D5) && events.count(0x4047554F));
    bool stopsMusic = false;
    for (const SoundBank::Action& a : events[0x02C843D5].actions) {
        EXPECT_NE(a.type, SoundBank::Play) << "a sound plays over the ad";
        stopsMusic = stopsMusic || (a.type == SoundBank::Stop && a.mediaId == 1001u);
    }
    EXPECT_TRUE(stopsMusic) << "the menu music keeps playing under the ad";
    bool restartsMusic = false;
    for (const SoundBank::Action& a : events[0x4047554F].actions)
        restartsMusic = restartsMusic || (a.type == SoundBank::Play && a.mediaId == 1001u);
    EXPECT_TRUE(restartsMusic);
    for (uint32_t media : played) {
        std::vector<uint8_t> wav;
        ASSERT_TRUE(ReadEntry("media/sound/" + std::to_string(media) + ".wem", wav)) << media;
        SoundWav::Info info;
        std::string error;
        ASSERT_TRUE(SoundWav::Parse(wav.data(), wav.size(), info, error)) << media << ": " << error;
        EXPECT_EQ(info.rate, 44100u);
        ASSERT_GT(info.frames, 0u);
        int peak = 0, steepest = 0, previous = 0;
        std::vector<int> samples(size_t(info.frames) * info.channels);
        for (size_t i = 0; i < samples.size(); ++i) {
            int16_t s;
            std::memcpy(&s, wav.data() + info.dataOffset + i * 2, 2);
            samples[i] = s;
            peak = std::max(peak, std::abs(int(s)));
            if (i > 0)
                steepest = std::max(steepest, std::abs(s - previous));
            previous = s;
        }
        if (looped.count(media)) {
            // the wrap from the last sample to the first is no steeper than the sound itself
            EXPECT_LE(std::abs(samples.front() - samples.back()), steepest)
                << media << " clicks when it loops";
        }
        // effects peak about -6 dBFS, the music well under them at about -14
        double dbfs = 20 * std::log10(peak / 32768.0);
        EXPECT_LT(dbfs, media == 1001u ? -12.0 : -5.5) << media << " is too loud";
        EXPECT_GT(dbfs, media == 1001u ? -16.0 : -14.0) << media << " is too quiet";
    }
}

namespace {

// A point of the ramp's surface at world x (y down) and the unit normal into the air:
// lips at +-250 (y 150), walls down to y 178, arcs of radius 158 about (+-92, 178), floor 336.
void RampSurface(double x, double& y, double& nx, double& ny) {
    double ax = std::fabs(x);
    nx = 0;
    ny = -1;
    if (ax <= 92)
        y = 336;
    else if (ax < 250) {
        double dx = ax - 92, dy = std::sqrt(158.0 * 158.0 - dx * dx);
        y = 178 + dy;
        nx = -(x < 0 ? -dx : dx) / 158.0;  // towards the arc's centre
        ny = -dy / 158.0;
    } else
        y = 150;
}

void ExpectRampGeometry(const Rgba& img, int ox, int oy, int w, int h, const std::string& what) {
    ASSERT_EQ(w, 1024) << what;
    // anchored bottom-centre at world y 512: image row = world y - (512 - h)
    for (double x : {-320.0, -240.0, -200.0, -150.0, -100.0, -40.0, 0.0, 60.0, 130.0, 180.0, 235.0, 300.0}) {
        double y, nx, ny;
        RampSurface(x, y, nx, ny);
        auto alphaAt = [&](double d) {
            return img.Alpha(ox + int(std::lround(x + nx * d + 512)),
                             oy + int(std::lround(y + ny * d - (512 - h))));
        };
        EXPECT_EQ(alphaAt(9), 0) << what << " must be clear above the surface at x " << x;
        EXPECT_EQ(alphaAt(-9), 255) << what << " must be solid below the surface at x " << x;
    }
}

}  // namespace

// Sizes of the menu art against the places the screens give it (world units = atlas pixels;
// y grows downwards from the screen's centre; the screen is 1024 tall, so its top is -512).
struct UiArt {
    std::map<std::string, AtlasSprite> sprites;
    Rgba image;
    const AtlasSprite& operator[](const std::string& name) const { return sprites.at(name); }
    // Rows of a sprite's middle column whose alpha is at least half.
    std::vector<int> OpaqueRows(const std::string& name) const {
        const AtlasSprite& a = sprites.at(name);
        std::vector<int> rows;
        for (int y = 0; y < a.h; ++y)
            if (image.Alpha(a.x + a.w / 2, a.y + y) >= 128)
                rows.push_back(y);
        return rows;
    }
};

void LoadAtlas(const std::string& path, UiArt& art, bool decode) {
    std::string image;
    std::vector<AtlasSprite> list;
    ASSERT_TRUE(ReadAtlas(path, image, list)) << path;
    for (const AtlasSprite& a : list)
        art.sprites[a.name] = a;
    if (decode) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(ReadEntry("media/game/" + image, png) && DecodePng(png, art.image)) << image;
    }
}

// Top (most negative y) and bottom of the lettering of a text, relative to its baseline.
void LetteringExtent(const fontfile::Font& font, const std::wstring& text, float& top, float& bottom) {
    top = 0, bottom = 0;
    for (wchar_t c : text)
        for (const fontfile::Glyph& g : font.glyphs)
            if (g.code == static_cast<uint16_t>(c) && g.box[1] > 0) {
                top = std::min(top, g.box[3]);
                bottom = std::max(bottom, g.box[3] + g.box[1]);
            }
}

TEST(AssetPictures, MenuArtFitsThePlacesTheScreensGiveIt) {
    UiArt ui, skins;
    ASSERT_NO_FATAL_FAILURE(LoadAtlas("media/uipack.xml", ui, true));
    ASSERT_NO_FATAL_FAILURE(LoadAtlas("media/skinpack.xml", skins, false));

    // The option grid: slots 116 apart, centred at ((i mod 4) - 1.5) x 116 and, in rows,
    // 116 apart. Each button leaves a gap to its neighbours; two-frame buttons by frame.
    const float slot = 116, gap = 4;
    struct GridButton {
        const char* name;
        int frames;
    };
    for (const GridButton& b :
         {GridButton{"leaderboard_button", 1}, GridButton{"rate_button", 1}, GridButton{"thumbsup_button", 1},
          GridButton{"sound_button", 2}, GridButton{"play_video_button", 1}}) {
        EXPECT_LE(ui[b.name].w / b.frames + gap, slot) << b.name;
        EXPECT_LE(ui[b.name].h + gap, slot) << b.name;
    }
    // The play button sits in slot 1 anchored at 18% of its width and reaches over slot 2;
    // the video button is centred in slot 3; the row below starts half a grid button down.
    const AtlasSprite& play = ui["play_button"];
    const float playRight = -0.5f * slot + 0.82f * play.w;
    EXPECT_LE(playRight + gap, 1.5f * slot - ui["play_video_button"].w / 2.f)
        << "play runs into the video button";
    EXPECT_GE(-0.5f * slot - 0.18f * play.w, -1.5f * slot) << "play reaches past slot 0's centre";
    EXPECT_LE(play.h / 2.f + gap, slot - ui["leaderboard_button"].h / 2.f) << "play runs into the row below";

    // The column: logo 48 below the top, the skin card 28 below the logo in its circle with the
    // new tag 52 across and down, then the score headers standing on y = -32, in every locale.
    const float skinY = -512 + 48 + ui["logo"].h + 28 + skins["location0"].h / 2.f;
    const float columnBottom =
        std::max(skinY + ui["selecting_circle"].h / 2.f, skinY + 52 + ui["tag_new"].h / 2.f);
    // The new-skin panel: centred; the card at -171, the OK button at 50, the title's
    // lettering (middle of a 64-tall box at -340) above the panel's body.
    const std::vector<int> body = ui.OpaqueRows("unlock_bg");
    ASSERT_FALSE(body.empty());
    const float panelTop = body.front() - ui["unlock_bg"].h / 2.f,
                panelBottom = body.back() - ui["unlock_bg"].h / 2.f;
    EXPECT_LE(panelTop, -171 - skins["location0"].h / 2.f - 8) << "the skin card sticks out of the panel";
    EXPECT_GE(panelBottom, 50 + ui["ok_button"].h / 2.f + 8) << "the OK button sticks out of the panel";
    for (const char* locale : kLocales) {
        std::unique_ptr<XmlDocument> settings = LoadXml(Resolve("settings.xml", locale));
        ASSERT_NE(settings, nullptr);
        std::map<std::string, std::wstring> texts = ReadTexts(*settings);
        fontfile::Font small, big;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadEntry(Resolve("fonts/white_text_38.psg", locale), bytes) &&
                    fontfile::Read(bytes, small, nullptr));
        ASSERT_TRUE(ReadEntry(Resolve("fonts/white_text_74.psg", locale), bytes) &&
                    fontfile::Read(bytes, big, nullptr));
        float top, bottom, top2, bottom2;
        LetteringExtent(small, texts["LastScoreHeader"], top, bottom);
        LetteringExtent(small, texts["BestScoreHeader"], top2, bottom2);
        EXPECT_LE(columnBottom, -32 + std::min(top, top2))
            << locale << ": the skin button runs into the headers";
        LetteringExtent(big, texts["SkinUnlocked"], top, bottom);
        const float baseline = -340 - 32 + (64 - big.ascent) / 2 + big.ascent;
        EXPECT_LE(baseline + bottom, panelTop) << locale << ": the new-skin title runs into its panel";
    }

    // The high-score tabs: one 16 in from each side and one centred, on the narrowest screen
    // (a 9:19.5 window shows 472 units across); two-frame buttons, measured by frame.
    const float halfScreen = 472 / 2.f;
    for (const char* tab : {"stats_button", "facebook_button", "game_center_button"})
        EXPECT_LE(-halfScreen + 16 + ui[tab].w / 2.f + gap, -ui[tab].w / 4.f)
            << tab << " meets the centre tab";

    // The summary: the replay is drawn into a 292-unit square centred at -128 inside the
    // frame's hole; the share button, centred at 56, may sit on the rim but not on the replay.
    const AtlasSprite& frame = ui["gif_frame"];
    EXPECT_GE(frame.w, 292);
    EXPECT_GE(frame.h, 292);
    EXPECT_GE(56 - ui["share_button"].h / 2.f, -128 + 146) << "the share button covers the replay";
}

namespace {
// A sprite of one of the game's image atlases, with the atlas picture it lives in, decoded.
bool FindAtlasSprite(const std::string& name, AtlasSprite& sprite, Rgba& atlas) {
    for (const char* a : {"media/uipack.xml", "media/skinpack.xml", "media/stadiumpack.xml"}) {
        std::string image;
        std::vector<AtlasSprite> sprites;
        if (!ReadAtlas(a, image, sprites))
            continue;
        auto found = std::find_if(sprites.begin(), sprites.end(),
                                  [&name](const AtlasSprite& s) { return s.name == name; });
        if (found == sprites.end())
            continue;
        sprite = *found;
        std::vector<uint8_t> png;
        return ReadEntry("media/game/" + image, png) && DecodePng(png, atlas);
    }
    return false;
}
}  // namespace

TEST(AssetPictures, HalfPipesFollowTheRampExactly) {
    AtlasSprite stadiumHp;
    Rgba atlas;
    ASSERT_TRUE(FindAtlasSprite("stadium_hp", stadiumHp, atlas));
    ExpectRampGeometry(atlas, stadiumHp.x, stadiumHp.y, stadiumHp.w, stadiumHp.h, "stadium_hp");
    std::vector<uint8_t> png;
    for (const Entry& e : ResourceDescription())
        if (e.name == "skin_hp") {
            Rgba hp;
            ASSERT_TRUE(ReadEntry(Resolve(e.path, ""), png));
            ASSERT_TRUE(DecodePng(png, hp));
            ExpectRampGeometry(hp, 0, 0, hp.w, hp.h, e.path);
        }
}

// The round seats its back crowd in the bowl, rows 16 apart from 108 below the lip (y 150),
// 15, 12 and 9 seats of 28 with odd rows half a seat over; every backdrop, whatever its theme,
// draws the same bench plank at the hips of every seat (6 below the seat's centre), so no
// figure sits in the empty air of the bowl.
TEST(AssetPictures, EveryBackdropHasABenchUnderEverySeatOfTheBowl) {
    std::vector<Rgba> backdrops;
    std::vector<uint8_t> png;
    for (const Entry& e : ResourceDescription())
        if (e.name == "skin_bg") {
            Rgba bg;
            ASSERT_TRUE(ReadEntry(Resolve(e.path, ""), png) && DecodePng(png, bg)) << e.path;
            backdrops.push_back(std::move(bg));
        }
    ASSERT_GE(backdrops.size(), 2u);
    const int seats[3] = {15, 12, 9};
    auto rgb = [](const Rgba& img, int x, int y) {
        const size_t i = (size_t(y) * img.w + x) * 4;
        return std::array<int, 3>{img.px[i], img.px[i + 1], img.px[i + 2]};
    };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < seats[row]; ++col) {
            const float across = col - (seats[row] - 1) / 2.0f;
            const int x = 512 + static_cast<int>(28 * across), y = 512 + 150 + 108 + 16 * row + 6;
            const std::array<int, 3> first = rgb(backdrops[0], x, y);
            for (size_t b = 1; b < backdrops.size(); ++b)
                EXPECT_EQ(rgb(backdrops[b], x, y), first)
                    << "backdrop " << b << " row " << row << " seat " << col;
        }
}

// A skin's band is its scene drawn on beyond the backdrop, both layers, the right-hand side in
// its left half and the left-hand side in its right half: each half's inner column goes on from
// the backdrop's edge column beside it (the half-pipe layer over the backdrop's lower half), row
// by row, and each half's outer columns are plain, for the game to stretch over wider windows.
TEST(AssetPictures, EverySkinsBandGoesOnFromItsBackdropsEdges) {
    std::map<std::string, std::map<std::string, Rgba>> groups;  // group, name: picture
    std::vector<uint8_t> png;
    for (const Entry& e : ResourceDescription())
        if (e.name == "skin_bg" || e.name == "skin_hp" || e.name == "skin_band") {
            Rgba picture;
            ASSERT_TRUE(ReadEntry(Resolve(e.path, ""), png) && DecodePng(png, picture)) << e.path;
            groups[e.group][e.name] = std::move(picture);
        }
    ASSERT_GE(groups.size(), 2u);
    auto rgb = [](const Rgba& img, int x, int y) {
        const size_t i = (size_t(y) * img.w + x) * 4;
        return std::array<int, 4>{img.px[i], img.px[i + 1], img.px[i + 2], img.px[i + 3]};
    };
    for (auto& [group, pictures] : groups) {
        SCOPED_TRACE(group);
        ASSERT_EQ(pictures.size(), 3u);
        const Rgba &bg = pictures["skin_bg"], &hp = pictures["skin_hp"], &band = pictures["skin_band"];
        ASSERT_EQ(band.h, bg.h);
        ASSERT_EQ(band.w, 1024);
        const int wing = band.w / 2;
        // The art's column as the band sees it: the half-pipe layer over the backdrop's lower half.
        auto art = [&](int x, int y) {
            std::array<int, 4> c = rgb(bg, x, y);
            if (y >= bg.h - hp.h) {
                const std::array<int, 4> f = rgb(hp, x, y - (bg.h - hp.h));
                for (int k = 0; k < 3; ++k)
                    c[k] = (f[k] * f[3] + c[k] * (255 - f[3])) / 255;
            }
            return c;
        };
        // Colours apart by more than the pack's 16-bit dither leaves between equal pixels.
        auto apart = [](const std::array<int, 4>& a, const std::array<int, 4>& b, int by) {
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > by;
        };
        int unlike[2] = {0, 0}, streaked = 0;
        for (int y = 0; y < band.h; ++y) {
            // the art's outermost column, the one inside it, and the band's column beside it
            const int columns[2][3] = {{bg.w - 1, bg.w - 2, 0}, {0, 1, band.w - 1}};
            for (int side = 0; side < 2; ++side) {
                const int* c = columns[side];
                const std::array<int, 4> b = rgb(band, c[2], y);
                EXPECT_EQ(b[3], 255) << "row " << y;
                // where the art runs on smoothly to its edge (no upright outline along it), the band too
                unlike[side] += !apart(art(c[0], y), art(c[1], y), 48) && apart(art(c[0], y), b, 48);
            }
            for (int k = 1; k < 4; ++k)
                streaked += apart(rgb(band, wing - 1 - k, y), rgb(band, wing - 1, y), 24) ||
                            apart(rgb(band, wing + k, y), rgb(band, wing, y), 24);
        }
        EXPECT_LE(unlike[0], band.h / 100) << "the right-hand side does not go on from the backdrop";
        EXPECT_LE(unlike[1], band.h / 100) << "the left-hand side does not go on from the backdrop";
        EXPECT_EQ(streaked, 0) << "the band's outer columns are not plain";
    }
}

TEST(AssetPictures, StadiumCrowdSheetHasAFigureInEachOfItsTwentyFiveCells) {
    // The stadium picks a random cell 0..24 of a 7 x 4 sheet, anchored at the cell's bottom
    // and cut by one pixel at its top: an empty cell would leave a hole in the stands.
    AtlasSprite crowd;
    Rgba atlas;
    ASSERT_TRUE(FindAtlasSprite("crowd", crowd, atlas));
    ASSERT_EQ(crowd.w % 7, 0);
    ASSERT_EQ(crowd.h % 4, 0);
    const int cw = crowd.w / 7, ch = crowd.h / 4;
    for (int cell = 0; cell < 25; ++cell) {
        int x0 = crowd.x + (cell % 7) * cw, y0 = crowd.y + (cell / 7) * ch, opaque = 0, lowest = -1,
            topRow = 0;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (atlas.Alpha(x0 + x, y0 + y) > 128) {
                    ++opaque;
                    lowest = y;
                    topRow += y == 0;
                }
        EXPECT_GT(opaque, cw * ch / 6) << "crowd cell " << cell;
        EXPECT_GE(lowest, ch - 4) << "crowd cell " << cell << " does not stand on its cell's bottom";
        EXPECT_EQ(topRow, 0) << "crowd cell " << cell << " loses its top row";
    }
}

// Every pose whole inside its cell: a pixel drawn on a cell's border row or column is
// where a pose was cut off (or bleeds into its neighbour when the sheet is filtered).
TEST(AssetPictures, SkaterSheetsHaveFifteenPosesOnTheContactPoint) {
    std::vector<std::string> sheets;
    for (const Entry& e : ResourceDescription())
        if (e.name == "skin_skater" || e.name == "stadium_skater")
            sheets.push_back(e.path);
    ASSERT_GE(sheets.size(), 6u);
    for (const std::string& path : sheets) {
        std::vector<uint8_t> png;
        Rgba img;
        ASSERT_TRUE(ReadEntry(Resolve(path, ""), png) && DecodePng(png, img)) << path;
        for (int f = 0; f < 16; ++f) {
            int cx = (f % 8) * 122, cy = (f / 8) * 108, opaque = 0, lowest = -1, left = 122, right = -1,
                onBorder = 0;
            for (int y = 0; y < 108; ++y)
                for (int x = 0; x < 122; ++x) {
                    if (img.Alpha(cx + x, cy + y) > 128) {
                        ++opaque;
                        lowest = y;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                    if ((x == 0 || y == 0 || x == 121 || y == 107) && img.Alpha(cx + x, cy + y) > 0)
                        ++onBorder;
                }
            EXPECT_EQ(onBorder, 0) << path << " frame " << f << ": the pose touches its cell's edge";
            if (f == 15) {
                EXPECT_EQ(opaque, 0) << path << ": the sixteenth cell is unused";
                continue;
            }
            EXPECT_GT(opaque, 300) << path << " frame " << f;
            if (f <= 7 || f == 14) {
                EXPECT_GE(lowest, 102) << path << " frame " << f << ": wheels stand on the cell's bottom";
                EXPECT_TRUE(left < 61 && right > 61)
                    << path << " frame " << f << ": centred on the contact point";
            }
        }
    }
}

TEST(AssetPictures, PeopleSheetHasFortyFiveTypesOfTwoFrames) {
    const std::vector<Entry> description = ResourceDescription();
    const Entry* people = FindEntry(description, "people");
    ASSERT_NE(people, nullptr);
    std::vector<uint8_t> png;
    Rgba img;
    ASSERT_TRUE(ReadEntry(Resolve(people->path, ""), png) && DecodePng(png, img));
    std::unique_ptr<XmlDocument> doc = LoadXml("media/resources.xml");
    XmlNode* game = doc->FindNode(L"Resources/Game");
    ASSERT_NE(game, nullptr);
    int w = 0, h = 0, framesX = 0, frames = 0;
    for (i32 i = 0; i < game->GetChildCount(); ++i) {
        XmlNode* r = game->GetChild(i);
        if (Narrow(r->GetAttribute(L"name")) != "people")
            continue;
        w = std::atoi(Narrow(r->GetAttribute(L"w")).c_str());
        h = std::atoi(Narrow(r->GetAttribute(L"h")).c_str());
        framesX = std::atoi(Narrow(r->GetAttribute(L"framesX")).c_str());
        frames = std::atoi(Narrow(r->GetAttribute(L"frames")).c_str());
    }
    ASSERT_EQ(frames, 90);
    ASSERT_GT(framesX, 1);
    for (int f = 0; f < frames; ++f) {
        int cx = (f % framesX) * w, cy = (f / framesX) * h, opaque = 0;
        ASSERT_LE(cx + w, img.w);
        ASSERT_LE(cy + h, img.h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                opaque += img.Alpha(cx + x, cy + y) > 128;
        EXPECT_GT(opaque, 150) << "people frame " << f;
    }
}

TEST(AssetPack, ASecondBuildGivesTheSameBytes) {
    std::string work = BinaryDir() + "/assets/determinism";
    std::string pack = work + "/media_ios.pack";
    std::filesystem::remove_all(work);
    std::string command = "sh '" + BinaryDir() + "/assets/make_assets.sh' '" + work + "' '" + pack + "' > '" +
                          work + ".log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << work << ".log";
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::vector<char> again = bytes(pack), built = bytes(PackPath());
    ASSERT_GT(built.size(), 1000u);
    EXPECT_TRUE(again == built) << "the pack differs between two builds";
    std::filesystem::remove_all(work);
}

// Eight bytes overwritten in the middle of any entry of the built pack, one entry at a time:
// the proof the game runs at every launch and a reader asked for that entry both refuse it,
// whatever the entry holds (descriptions, fonts, pictures, sounds, any locale's). The whole
// pack passes the proof.
TEST(AssetPack, EightBytesDamagedInAnyEntryAreRefused) {
    std::string copy = BinaryDir() + "/assets/damaged.pack";
    std::filesystem::copy_file(PackPath(), copy, std::filesystem::copy_options::overwrite_existing);
    u8 key[PackKey::kMaxKeyLength];
    const i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
    CString<char> problem;
    ASSERT_TRUE(PackCheck::Prove(copy.c_str(), key, keyLength, &problem)) << problem.c_str();

    FILE* file = fopen(copy.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    i32 damaged = 0;
    for (i32 n = Pack().FirstEntry(); n != -1; n = Pack().NextEntry(n)) {
        const PackEntry& entry = Pack().GetEntry(n);
        SCOPED_TRACE(entry.name);
        const long at = long(entry.offset + entry.storedSize / 2 - 4);
        u8 original[8], changed[8];
        ASSERT_EQ(fseek(file, at, SEEK_SET), 0);
        ASSERT_EQ(fread(original, 1, 8, file), 8u);
        for (int k = 0; k < 8; ++k)
            changed[k] = original[k] ^ 0xA5;
        ASSERT_EQ(fseek(file, at, SEEK_SET), 0);
        ASSERT_EQ(fwrite(changed, 1, 8, file), 8u);
        ASSERT_EQ(fflush(file), 0);

        FilePackStream reader;
        ASSERT_TRUE(reader.Open(FilePath(copy.c_str()), key, keyLength)) << reader.GetLastError();
        i32 same = reader.FirstEntry();
        while (same != -1 && reader.GetEntry(same).offset != entry.offset)
            same = reader.NextEntry(same);
        ASSERT_NE(same, -1);
        EXPECT_FALSE(reader.VerifyEntry(same));
        EXPECT_NE(std::string(reader.GetLastError()).find(entry.name), std::string::npos)
            << reader.GetLastError();
        EXPECT_EQ(reader.CreateStream(FilePath(entry.name), StreamModeRead), nullptr);
        reader.Close();

        ASSERT_EQ(fseek(file, at, SEEK_SET), 0);
        ASSERT_EQ(fwrite(original, 1, 8, file), 8u);
        ASSERT_EQ(fflush(file), 0);
        ++damaged;
    }
    fclose(file);
    EXPECT_EQ(damaged, Pack().GetEntryCount());
    EXPECT_GT(damaged, 70);
    std::filesystem::remove(copy);
}

TEST(FontFileFormat, RoundTripsAndRefusesShortOrInflatedData) {
    fontfile::Font f;
    f.sizeA = f.sizeB = 21;
    f.ascent = 20;
    f.descent = -6;
    fontfile::Glyph g;
    g.code = 0x30C6;  // katakana: 16-bit codes
    g.box[0] = 12;
    g.metrics[2] = 21;
    f.glyphs = {g, g};
    f.glyphs[1].code = 'A';
    f.kerning = {{('A' << 16) | 'V', -1.5f}};
    std::vector<uint8_t> bytes = fontfile::Write(f);
    ASSERT_EQ(bytes.size(), fontfile::kHeaderSize + 2 * fontfile::kGlyphSize + 4 + 8);
    fontfile::Font back;
    std::string error;
    ASSERT_TRUE(fontfile::Read(bytes, back, &error)) << error;
    EXPECT_EQ(back.glyphs.at(0).code, 0x30C6);
    EXPECT_EQ(back.kerning.at(0).key, uint32_t('A' << 16 | 'V'));
    EXPECT_FLOAT_EQ(back.kerning.at(0).amount, -1.5f);

    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 9);  // kerning table cut short
    EXPECT_FALSE(fontfile::Read(cut, back, &error));
    std::vector<uint8_t> inflated = bytes;
    inflated[12] = 200;  // glyph count beyond the data
    EXPECT_FALSE(fontfile::Read(inflated, back, &error));
    std::vector<uint8_t> zeroSize = bytes;
    zeroSize[4] = zeroSize[5] = zeroSize[6] = zeroSize[7] = 0;
    EXPECT_FALSE(fontfile::Read(zeroSize, back, &error));
}

TEST(FontBuildTool, FailsTheBuildForACharacterNoFaceHas) {
    const std::string dir = BinaryDir() + "/assets/fontbuild_refusal";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream chars(dir + "/chars.txt", std::ios::binary);
        chars << "Ok \xEE\x80\x80";  // U+E000, a private-use code no shipped face draws
    }
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string command = "'" + BinaryDir() + "/tools/fontbuild/fontbuild' --chars '" + dir +
                                "/chars.txt' --image '" + dir + "/f.png' --atlas '" + dir +
                                "/f.xml' --psg-dir '" + dir + "' t:21:2:1:0:" + face + " > '" + dir +
                                "/log.txt' 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream log(dir + "/log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("U+E000"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(dir + "/t.psg")) << "no glyph file for a font that cannot be made";
    std::filesystem::remove_all(dir);
}
