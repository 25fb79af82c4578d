// The globals' resource helpers: atlas and font descriptions turned into script entries, the
// resource description loaded once, sprite look-ups, and the cloud request of the player's record.
#include "Game/State/Globals.h"
#include "StateTestSupport.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Resources/ResourceScript.h"

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

using Entry = std::map<std::string, std::string>;

// Each wide character is cast to char, which keeps ASCII text unchanged; every expected value here
// is ASCII.
std::string Narrow(const CString<wchar_t>& text) {
    std::string out;
    for (i32 k = 0; k < text.GetLength(); ++k)
        out.push_back(static_cast<char>(text[k]));
    return out;
}

// This walks the script from GetFirst through GetNext until -1 and collects each entry's key/value
// pairs into a map. Comparisons therefore ignore the order of keys within an entry.
std::vector<Entry> Entries(const ResourceScript& script) {
    std::vector<Entry> out;
    for (i32 i = script.GetFirst(); i != -1; i = script.GetNext(i)) {
        const ResourceParams& p = script.Get(i);
        Entry e;
        for (i32 k = 0; k < p.GetCount(); ++k)
            e[Narrow(p.GetKey(k))] = Narrow(p.GetValueAt(k));
        out.push_back(e);
    }
    return out;
}

// The font flag picks BuildFontScript; otherwise BuildAtlasScript is used.
std::vector<Entry> BuildFrom(const wchar_t* description, bool font) {
    XmlDocument document{CString<wchar_t>(description)};
    ResourceScript script;
    if (font)
        BuildFontScript(&document, &script);
    else
        BuildAtlasScript(&document, &script);
    return Entries(script);
}

// The texture's name is the image path lowercased with its extension dropped, and its path is
// under game/. A sprite's name is cut at the first dot, so "Logo.Big.png" becomes "logo". A
// missing x or y gives -1, a missing w or h gives 0, and every sprite is a single frame.
TEST(AtlasScriptTest, AnAtlasBecomesOneTextureAndOneAnimationASprite) {
    std::vector<Entry> e = BuildFrom(
        L"<Atlas imagePath=\"UI_Atlas.PNG\"><s n=\"Coin.png\" x=\"4\" y=\"8\" w=\"30\" h=\"31\"/>"
        L"<s n=\"Logo.Big.png\" w=\"10\"/><s n=\"bare\"/></Atlas>",
        false);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], (Entry{{"type", "texture"}, {"name", "ui_atlas"}, {"path", "game/ui_atlas.png"}}));
    EXPECT_EQ(e[1], (Entry{{"type", "animation"},
                           {"name", "coin"},
                           {"texture", "ui_atlas"},
                           {"x", "4"},
                           {"y", "8"},
                           {"w", "30"},
                           {"h", "31"},
                           {"frames", "1"},
                           {"framesX", "1"}}));
    EXPECT_EQ(e[2]["name"], "logo");
    EXPECT_EQ(e[2]["x"], "-1");
    EXPECT_EQ(e[2]["y"], "-1");
    EXPECT_EQ(e[2]["w"], "10");
    EXPECT_EQ(e[2]["h"], "0");
    EXPECT_EQ(e[3]["name"], "bare");
    EXPECT_EQ(e[3]["w"], "0");
}

// Each font adds a raw glyph-data entry, fd_<name> with a .psg path, followed by a font entry.
// That makes 1 + 3 × 2 = 7 entries. srcW and srcH are the sizes rounded up to a power of two: 100
// becomes 128, 3 becomes 4, and 0 and 2 both become 2.
TEST(AtlasScriptTest, AFontAtlasBecomesGlyphDataAndFontEntriesWithPowerOfTwoSources) {
    std::vector<Entry> e = BuildFrom(
        L"<Fonts imagePath=\"Fonts.png\"><f n=\"White_38.fnt\" x=\"1\" y=\"2\" w=\"100\" h=\"3\"/>"
        L"<f n=\"tiny\" x=\"0\" y=\"0\" w=\"0\" h=\"2\"/><f n=\"huge\" w=\"1073741825\" "
        L"h=\"1073741824\"/></Fonts>",
        true);
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0], (Entry{{"type", "texture"}, {"name", "fonts"}, {"path", "fonts/fonts.png"}}));
    EXPECT_EQ(e[1], (Entry{{"type", "raw"}, {"name", "fd_white_38"}, {"path", "fonts/white_38.psg"}}));
    EXPECT_EQ(e[2], (Entry{{"type", "font"},
                           {"name", "white_38"},
                           {"data", "fd_white_38"},
                           {"image", "fonts"},
                           {"x", "1"},
                           {"y", "2"},
                           {"srcW", "128"},
                           {"srcH", "4"}}));
    EXPECT_EQ(e[4]["srcW"], "2");
    EXPECT_EQ(e[4]["srcH"], "2");
    // 1073741825 is above 2^30 and no larger power of two fits in an i32, so it comes out as -1,
    // while 2^30 itself is kept.
    EXPECT_EQ(e[6]["srcW"], "-1");
    EXPECT_EQ(e[6]["srcH"], "1073741824");
}

TEST(AtlasScriptTest, MarkupInNamesCannotAddEntriesAndAMissingRootAddsNothing) {
    // Entity-decoded quotes and angle brackets end up inside the names as plain lowercased text;
    // they do not add entries. The sprite's y stays at its default -1.
    std::vector<Entry> e = BuildFrom(
        L"<A imagePath=\"a&quot;/&gt;&lt;Resource type=&quot;raw&quot; name=&quot;evil\"><s n=\"x&quot; "
        L"y=&quot;9\"/></A>",
        false);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]["name"], "a\"/><resource type=\"raw\" name=\"evil");
    EXPECT_EQ(e[1]["name"], "x\" y=\"9");
    EXPECT_EQ(e[1]["y"], "-1");
    EXPECT_TRUE(BuildFrom(L"", false).empty());
    EXPECT_TRUE(BuildFrom(L"", true).empty());
}

// Only the exact, case-sensitive class name fills the object. Any other name leaves it untouched,
// with no class name and no pairs.
TEST(CloudRecordTest, OnlyTheExactClassNameGetsTheFiveEmptyKeys) {
    CloudObject other;
    ReadUserData(L"Userdata", &other);
    EXPECT_EQ(other.pairs.GetCount(), 0);
    EXPECT_TRUE(other.className.IsEmpty());

    CloudObject request;
    ReadUserData(L"UserData", &request);
    EXPECT_TRUE(request.className == L"UserData");
    ASSERT_EQ(request.pairs.GetCount(), 5);
    const wchar_t* keys[] = {L"userid", L"email", L"bestscore", L"cash", L"skin"};
    for (i32 k = 0; k < 5; ++k) {
        EXPECT_TRUE(request.pairs[k].key == keys[k]);
        EXPECT_TRUE(request.pairs[k].value.IsEmpty());
    }
}

// Counts what the raw maker is asked for, and makes the resource with the file's bytes.
class CountingRawMaker : public IResourceMaker {
public:
    IResource* Make(ResourceParams* params, IIOStream* stream) override {
        ++calls;
        return inner.Make(params, stream);
    }
    RawResourceMaker inner;
    int calls = 0;
};

class ResourceDescriptionTest : public DataFolderTest {};

TEST_F(ResourceDescriptionTest, TheDescriptionLoadsOnceAndMissingSpritesAreZero) {
    // The description is read once a process: forget the one an earlier run of this case read.
    gResourcesXml.Parse(L"", 0);
    ASSERT_EQ(gResourcesXml.GetRoot(), nullptr);
    // mkdir must succeed, so the media folder must not already exist under the test's data folder.
    ASSERT_EQ(mkdir((Dir() + "/media").c_str(), 0700), 0);
    std::ofstream(Dir() + "/media/resources.xml") << "<Resources><Startup><Resource type=\"raw\" "
                                                     "name=\"xml_settings\" path=\"settings.xml\"/></Startup>"
                                                     "</Resources>";
    ResourceLoader* loader = ResourceLoader::Instance();
    CountingRawMaker maker;
    // The loader is pointed at the new media folder with no pack or base path. The counting maker
    // replaces the raw maker, so every raw load is seen.
    loader->SetPackPath("");
    loader->SetMediaFolder((Dir() + "/media").c_str());
    loader->SetBasePath("");
    loader->RegisterMaker("raw", &maker);

    XmlDocument* first = LoadXmlResources();
    ASSERT_NE(first->GetRoot(), nullptr);
    EXPECT_NE(first->FindNode(L"Resources/Startup"), nullptr);
    EXPECT_EQ(maker.calls, 1);
    // A second call returns the same document without asking the maker again.
    EXPECT_EQ(LoadXmlResources(), first);
    EXPECT_EQ(maker.calls, 1);

    SpriteAnimation none = GetSpriteRect("no_such_sprite");
    SpriteAnimation notAnAnimation = GetSpriteRect("xml_resources");  // a raw resource
    // An unknown name and a resource that is not an animation both give an all-zero
    // SpriteAnimation.
    for (const SpriteAnimation& a : {none, notAnAnimation}) {
        EXPECT_EQ(a.texture, nullptr);
        EXPECT_EQ(a.width, 0);
        EXPECT_EQ(a.frames, 0);
        EXPECT_EQ(a.du, 0.0f);
    }
    EXPECT_EQ(GetGlyphAnimation(nullptr, 'A').frames, 0);
    // The maker lives on this stack frame, so it is unregistered and the loaded resources dropped
    // before it goes out of scope.
    loader->UnloadAll();
    loader->RegisterMaker("raw", nullptr);
}

}  // namespace
