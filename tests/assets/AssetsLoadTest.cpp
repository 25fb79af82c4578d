// Every resource the game names loads through the engine's resource loader from the built
// pack, in every locale: the loader resolves the paths (locale folder first, media folder,
// pack). Once with probe makers that check each picture, animation frame grid and glyph file
// on their own terms, and once with the engine's real makers on a headless GL device.
#include "AssetsTestSupport.h"

#include "FontFile.h"
#include "Platform/GL/GLContext.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Graphics/Text/BitMapFont.h"
#include "Tessam/Graphics/Text/FontMaker.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Resources/ResourceScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace assettest;

namespace {

class ProbeResource : public IResource {
public:
    ProbeResource(const char* name, int w, int h) : IResource(name), width(w), height(h) {}
    int width, height;
};

std::string Value(ResourceParams* p, const wchar_t* key) {
    CString<char> v = p->GetNarrowValue(key);
    return v.GetBuffer() ? std::string(v.GetBuffer()) : std::string();
}

int IntValue(ResourceParams* p, const wchar_t* key) {
    return std::atoi(Value(p, key).c_str());
}

// Checks what the texture, animation and font makers are given, on the assets' own terms
// (decodable picture, frames inside it, glyph file whole), apart from the engine's makers.
class ProbeMaker : public IResourceMaker {
public:
    explicit ProbeMaker(std::string type) : m_type(std::move(type)) {}

    IResource* Make(ResourceParams* p, IIOStream* stream) override {
        std::string name = Value(p, L"name");
        if (m_type == "font")
            return MakeFont(p, name);
        if (m_type == "animation" && !Value(p, L"texture").empty()) {
            auto* texture = dynamic_cast<ProbeResource*>(
                ResourceLoader::Instance()->FindResource(Value(p, L"texture").c_str()));
            if (!texture)
                return Fail(name, "names no loaded texture");
            int x = IntValue(p, L"x"), y = IntValue(p, L"y"), w = IntValue(p, L"w"), h = IntValue(p, L"h");
            if (x < 0 || y < 0 || x + w > texture->width || y + h > texture->height)
                return Fail(name, "lies outside its texture");
            return new ProbeResource(name.c_str(), w, h);
        }
        if (!stream)
            return Fail(name, "has no file");
        paths[name] = stream->GetPath().path.GetBuffer();
        std::vector<uint8_t> bytes(static_cast<size_t>(stream->GetSize()));
        if (bytes.empty() || stream->Read(bytes.data(), static_cast<u32>(bytes.size())) != bytes.size())
            return Fail(name, "cannot be read");
        Rgba img;
        if (!DecodePng(bytes, img))
            return Fail(name, "is not a picture");
        if (m_type == "animation") {
            // frames of w x h in a grid of framesX columns must lie inside the picture
            int w = IntValue(p, L"w"), h = IntValue(p, L"h"), frames = IntValue(p, L"frames"),
                fx = IntValue(p, L"framesX");
            if (w > 0 && frames > 1 && fx > 0) {
                int rows = (frames + fx - 1) / fx;
                if (fx * w > img.w || rows * h > img.h)
                    return Fail(name, "has frames outside its picture");
            }
        }
        return new ProbeResource(name.c_str(), img.w, img.h);
    }

    std::map<std::string, std::string> paths;  // resource name -> path it was read from
    std::vector<std::string> failures;

private:
    IResource* MakeFont(ResourceParams* p, const std::string& name) {
        ResourceLoader* loader = ResourceLoader::Instance();
        auto* data = dynamic_cast<RawResource*>(loader->FindResource(Value(p, L"data").c_str()));
        auto* image = dynamic_cast<ProbeResource*>(loader->FindResource(Value(p, L"image").c_str()));
        if (!data || !image)
            return Fail(name, "lacks its data or image");
        fontfile::Font font;
        std::string error;
        if (!fontfile::Read(std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetSize()), font,
                            &error))
            return Fail(name, error.c_str());
        int x = IntValue(p, L"x"), y = IntValue(p, L"y"), sw = IntValue(p, L"srcW"),
            sh = IntValue(p, L"srcH");
        if (x < 0 || y < 0 || sw < 1 || sh < 1 || x >= image->width || y >= image->height)
            return Fail(name, "has no place in its image");
        return new ProbeResource(name.c_str(), sw, sh);
    }

    IResource* Fail(const std::string& name, const char* why) {
        failures.push_back(name + " " + why);
        return nullptr;
    }

    std::string m_type;
};

int PowerOfTwoAtLeast2(int v) {
    int p = 2;
    while (p < v)
        p *= 2;
    return p;
}

// The script text the game builds from an atlas description (texture + one-frame sprites),
// or from a font atlas (texture + glyph data + font per entry).
std::wstring AtlasScriptText(XmlDocument& doc, bool fonts) {
    XmlNode* root = doc.GetRoot();
    std::string t = Lower(Narrow(root->GetAttribute(L"imagePath")));
    std::string name = t.substr(0, t.find('.'));
    std::string text = "<Script><Resource type=\"texture\" name=\"" + name + "\" path=\"" +
                       (fonts ? "fonts/" : "game/") + t + "\"/>";
    for (i32 i = 0; i < root->GetChildCount(); ++i) {
        XmlNode* c = root->GetChild(i);
        std::string s = Lower(Narrow(c->GetAttribute(L"n")));
        s = s.substr(0, s.find('.'));
        std::string x = Narrow(c->GetAttribute(L"x")), y = Narrow(c->GetAttribute(L"y"));
        int w = std::atoi(Narrow(c->GetAttribute(L"w")).c_str()),
            h = std::atoi(Narrow(c->GetAttribute(L"h")).c_str());
        if (fonts)
            text += "<Resource type=\"raw\" name=\"fd_" + s + "\" path=\"fonts/" + s +
                    ".psg\"/><Resource type=\"font\" name=\"" + s + "\" data=\"fd_" + s + "\" image=\"" +
                    name + "\" x=\"" + x + "\" y=\"" + y + "\" srcW=\"" +
                    std::to_string(PowerOfTwoAtLeast2(w)) + "\" srcH=\"" +
                    std::to_string(PowerOfTwoAtLeast2(h)) + "\"/>";
        else
            text += "<Resource type=\"animation\" name=\"" + s + "\" texture=\"" + name + "\" x=\"" + x +
                    "\" y=\"" + y + "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
                    "\" frames=\"1\" framesX=\"1\"/>";
    }
    text += "</Script>";
    return Wide(text);
}

void AddAtlas(const char* rawName, bool fonts, ResourceScript& script) {
    auto* raw = dynamic_cast<RawResource*>(ResourceLoader::Instance()->FindResource(rawName));
    ASSERT_NE(raw, nullptr) << rawName;
    XmlDocument doc;
    ASSERT_TRUE(ParseXmlBytes(raw->GetData(), raw->GetSize(), doc)) << rawName;
    XmlDocument built;
    built.Parse(CString<wchar_t>(AtlasScriptText(doc, fonts).c_str()));
    ASSERT_NE(built.GetRoot(), nullptr);
    script.Parse(built.GetRoot());
}

// Loads the game's resources in one locale as the game does: the description, its Startup
// and LoadXML groups inline, then the atlases and the UI, Menu and Game groups, then each
// skin's group in turn. Expects no report from any of them. whileLoaded runs with the main
// groups still loaded.
void LoadLocale(ResourceLoader* loader, const char* locale, const std::function<void()>& whileLoaded) {
    loader->UnloadAll();
    loader->SetBasePath((std::string("locale/") + locale).c_str());

    ResourceScript boot;
    XmlDocument bootDoc;
    bootDoc.Parse(CString<wchar_t>(
        L"<Resources><Resource type=\"raw\" name=\"xml_resources\" path=\"resources.xml\"/></Resources>"));
    boot.Parse(bootDoc.GetRoot());
    DefaultCallback bootReport;
    loader->LoadResources(boot, LOAD_INLINE, &bootReport);
    auto* description = dynamic_cast<RawResource*>(loader->FindResource("xml_resources"));
    ASSERT_NE(description, nullptr);
    XmlDocument resources;
    ASSERT_TRUE(ParseXmlBytes(description->GetData(), description->GetSize(), resources));
    ResourceScript startup;
    startup.Parse(resources.FindNode(L"Resources/Startup"));
    startup.Parse(resources.FindNode(L"Resources/LoadXML"));
    DefaultCallback startupReport;
    loader->LoadResources(startup, LOAD_INLINE, &startupReport);
    EXPECT_EQ(startupReport.GetErrorCount() + startupReport.GetFailedCount(), 0)
        << startupReport.GetErrors() << startupReport.GetFailed();

    ResourceScript main;
    AddAtlas("xml_fontpack", true, main);
    AddAtlas("xml_uipack", false, main);
    AddAtlas("xml_skinpack", false, main);
    AddAtlas("xml_stadiumpack", false, main);
    for (const wchar_t* group : {L"Resources/UI", L"Resources/Menu", L"Resources/Game"})
        main.Parse(resources.FindNode(group));
    DefaultCallback mainReport;
    loader->LoadResources(main, LOAD_INLINE, &mainReport);
    EXPECT_EQ(mainReport.GetErrorCount() + mainReport.GetFailedCount(), 0)
        << mainReport.GetErrors() << mainReport.GetFailed();
    EXPECT_EQ(main.GetCount() + startup.GetCount() + 1, loader->GetResourceCount());

    XmlNode* skins = resources.FindNode(L"Resources/Skins");
    ASSERT_NE(skins, nullptr);
    for (i32 i = 0; i < skins->GetChildCount(); ++i) {
        ResourceScript skin;
        skin.Parse(skins->GetChild(i));
        DefaultCallback skinReport;
        loader->LoadResources(skin, LOAD_INLINE, &skinReport);
        EXPECT_EQ(skinReport.GetErrorCount() + skinReport.GetFailedCount(), 0)
            << skinReport.GetErrors() << skinReport.GetFailed();
        for (const char* n : {"skin_bg", "skin_hp", "skin_skater", "skin_band"})
            EXPECT_NE(loader->FindResource(n), nullptr) << Narrow(skins->GetChild(i)->GetName()) << " " << n;
        loader->UnloadResources(skin);
        EXPECT_EQ(loader->FindResource("skin_bg"), nullptr);
    }
    whileLoaded();
}

void PreparePackLoader(ResourceLoader* loader) {
    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
    loader->SetPackKey(key, keyLength);
    loader->SetPackPath(PackPath().c_str());
    loader->SetMediaFolder("media");
}

// Loads every locale in turn through the engine's own makers on a headless GL device and
// runs the check while each is loaded.
void ForEachLocaleWithRealMakers(const std::function<void(ResourceLoader*)>& check) {
    ASSERT_TRUE(Pack().IsOpen());
    ASSERT_TRUE(GLContext_CreateHeadless(64, 64)) << GLContext_LastError();
    {
        GraphicsGL graphics;
        graphics.Initialize();
        RawResourceMaker raw;
        TextureMakerGL texture;
        SurfaceMakerGL image;
        AnimationMaker animation;
        FontMaker font;
        ResourceLoader* loader = ResourceLoader::Instance();
        PreparePackLoader(loader);
        loader->RegisterMaker("raw", &raw);
        loader->RegisterMaker("texture", &texture);
        loader->RegisterMaker("image", &image);
        loader->RegisterMaker("animation", &animation);
        loader->RegisterMaker("font", &font);
        for (const char* locale : kLocales) {
            SCOPED_TRACE(locale);
            LoadLocale(loader, locale, [&] { check(loader); });
        }
        loader->UnloadAll();
    }
    GLContext_Destroy();
}

}  // namespace

TEST(AssetLoading, EveryResourceLoadsThroughTheLoaderInEveryLocale) {
    ASSERT_TRUE(Pack().IsOpen());
    RawResourceMaker raw;
    ProbeMaker texture("texture"), animation("animation"), font("font");
    ResourceLoader* loader = ResourceLoader::Instance();
    PreparePackLoader(loader);
    loader->RegisterMaker("raw", &raw);
    loader->RegisterMaker("texture", &texture);
    loader->RegisterMaker("image", &texture);
    loader->RegisterMaker("animation", &animation);
    loader->RegisterMaker("font", &font);

    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        LoadLocale(loader, locale, [&] {
            // Japanese text needs the Japanese glyphs: its fonts come from its own folder
            bool japanese = std::string(locale) == "japanese";
            std::string fontsPath = texture.paths["fonts"];
            EXPECT_EQ(fontsPath.find("locale/japanese/") != std::string::npos, japanese) << fontsPath;
        });
    }
    for (const std::string& f : texture.failures)
        ADD_FAILURE() << f;
    for (const std::string& f : animation.failures)
        ADD_FAILURE() << f;
    for (const std::string& f : font.failures)
        ADD_FAILURE() << f;
    loader->UnloadAll();
}

// The same loads through the engine's own makers on a headless GL device: real textures,
// animations over them, fonts over the glyph files, and every text of the locale's table
// laid out with no missing glyph.
TEST(AssetLoading, EveryResourceLoadsThroughTheRealMakers) {
    ForEachLocaleWithRealMakers([](ResourceLoader* loader) {
        for (const char* name : {"stadium_bg", "people", "play_button", "background_loading", "crowd"}) {
            auto* a = dynamic_cast<AnimationResource*>(loader->FindResource(name));
            ASSERT_NE(a, nullptr) << name;
            ASSERT_NE(a->GetAnimation().texture, nullptr) << name;
            EXPECT_GT(a->GetAnimation().width, 0) << name;
        }
        EXPECT_EQ(dynamic_cast<AnimationResource*>(loader->FindResource("people"))->GetAnimation().frames,
                  90);

        // Every text of this locale lays out with a glyph for every character.
        auto* settings = dynamic_cast<RawResource*>(loader->FindResource("xml_settings"));
        ASSERT_NE(settings, nullptr);
        XmlDocument doc;
        ASSERT_TRUE(ParseXmlBytes(settings->GetData(), settings->GetSize(), doc));
        Array<XmlNode*> strings;
        doc.GetRoot()->FindChildren(L"Strings/String", strings);
        EXPECT_GT(strings.GetCount(), 50);
        for (const char* fontName : {"white_text_38", "white_text_74", "bubble_text_21"}) {
            auto* f = dynamic_cast<BitMapFont*>(loader->FindResource(fontName));
            ASSERT_NE(f, nullptr) << fontName;
            ASSERT_NE(f->GetTexture(), nullptr) << fontName;
            for (XmlNode* s : strings) {
                for (const wchar_t* c = s->GetValue(); *c; ++c) {
                    if (*c > 32 && *c != L'|') {
                        // a missing character comes back as the empty glyph of slot 0, never as null
                        const Glyph* g = f->GetGlyph(static_cast<u32>(*c));
                        ASSERT_NE(g, nullptr) << fontName;
                        EXPECT_TRUE(!g->IsEmpty() && g->code == static_cast<i32>(*c) && g->GetAdvance() > 0.f)
                            << fontName << " lacks U+" << std::hex << static_cast<u32>(*c);
                    }
                }
            }
        }
    });
}

// Single-line texts must fit the room their screens give them, in every locale: the boxes
// do not wrap, so a text that is too wide runs into its neighbour or off a narrow screen
// (640 x 1136 shows 577 units across). Numbers stand for the widest the screen shows often.
TEST(AssetLoading, SingleLineTextsFitTheRoomTheirScreensGiveThem) {
    struct Room {
        const char* key;   // text table key, or null for the literal
        const char* text;  // the literal when key is null
        const char* font;
        float scale, width;
        const char* where;
    };
    const Room rooms[] = {
        {"LastScoreHeader", nullptr, "white_text_38", 1.f, 164, "menu score header, 176 from its neighbour"},
        {"BestScoreHeader", nullptr, "white_text_38", 1.f, 164, "menu score header, 176 from its neighbour"},
        {nullptr, "8,888", "white_text_74", 1.f, 164, "menu score, 176 from its neighbour"},
        {"SkinUnlocked", nullptr, "white_text_74", 1.f, 512, "new-skin title box"},
        {"ChooseSkinHeader", nullptr, "white_text_74", 1.f, 560, "skin menu header on the narrowest screen"},
        {"CompeteWithFriends", nullptr, "white_text_38", 1.f, 512, "friends page prompt box"},
        {"Connecting", nullptr, "white_text_74", 1.f, 512, "game-network page message box"},
        {"CreatingGif", nullptr, "white_text_74", 1.f, 560, "summary message on the narrowest screen"},
        {"TutorialTap", nullptr, "white_text_74", 1.f, 256, "tutorial text box"},
        {"Fever", nullptr, "white_text_74", 1.2f, 512, "fever title box"},
        {"NewHighScore", nullptr, "white_text_38", 1.f, 560, "round title, alone across the top"},
        {"Score", nullptr, "white_text_38", 1.f, 560, "round title, alone across the top"},
        {"StatBestScore", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatBestCash", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatBestPerfectCount", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatBestPerfectChain", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatMostFlips", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatBestInverts", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatBestQuick", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatBestGrind", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
        {"StatBestSlide", nullptr, "white_text_38", 1.f, 512, "statistics label box"},
    };
    ForEachLocaleWithRealMakers([&](ResourceLoader* loader) {
        auto* settings = dynamic_cast<RawResource*>(loader->FindResource("xml_settings"));
        ASSERT_NE(settings, nullptr);
        XmlDocument doc;
        ASSERT_TRUE(ParseXmlBytes(settings->GetData(), settings->GetSize(), doc));
        std::map<std::string, std::wstring> texts;
        Array<XmlNode*> strings;
        doc.GetRoot()->FindChildren(L"Strings/String", strings);
        for (XmlNode* n : strings)
            texts[Narrow(n->GetAttribute(L"name"))] = n->GetValue();
        for (const Room& room : rooms) {
            std::wstring text = room.key ? texts[room.key] : Wide(room.text);
            ASSERT_FALSE(text.empty()) << room.key;
            auto* f = dynamic_cast<BitMapFont*>(loader->FindResource(room.font));
            ASSERT_NE(f, nullptr) << room.font;
            TextBox box;
            box.SetFont(f);
            const float width = static_cast<float>(box.MeasureText(text.c_str())) * room.scale;
            EXPECT_LE(width, room.width) << (room.key ? room.key : room.text) << " \"" << Narrow(text.c_str())
                                         << "\" in " << room.font << ": " << room.where;
        }
    });
}

// Mesa's llvmpipe keeps a few compiler allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libLLVM\nleak:swrast_dri\nleak:libgallium\n";
}
