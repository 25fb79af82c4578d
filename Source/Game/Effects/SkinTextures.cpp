// Skin textures: loading the selected skin's pictures (implementation).
#include "Game/Effects/SkinTextures.h"

#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceScript.h"
#include "Tessam/XML.h"

#include <cstring>

namespace {

// The skin group currently loaded, but for its band.
ResourceScript skinScript;
// The band of that skin, loaded only once a window wider than the game area shows it: a portrait
// window never draws it, and it is as large as the backdrop.
ResourceScript bandScript;
// True while an ordinary skin (not the stadium) is selected: only it has a band to load.
bool bandOfSelectedSkin = false;
const wchar_t kBandName[] = L"skin_band";
SpriteAnimation skinTextures[kSkinTextureCount] = {ZeroSpriteAnimation(), ZeroSpriteAnimation(),
                                                   ZeroSpriteAnimation(), ZeroSpriteAnimation()};

// The skin drawn with the stadium pictures.
const wchar_t kStadiumSkinRes[] = L"skin12";
// The stadium's backdrop, alone in the stadium atlas (described by a raw resource loaded for the
// whole game).
const char kStadiumBackdrop[] = "stadium_bg";
const char kStadiumAtlas[] = "xml_stadiumpack";

// A null name: that picture is not there (all zeros).
void ReadSpriteRects(SpriteAnimation* out, const char* background, const char* front, const char* skater,
                     const char* band) {
    out[kSkinBackground] = GetSpriteRect(background);
    out[kSkinFront] = GetSpriteRect(front);
    out[kSkinSkater] = GetSpriteRect(skater);
    out[kSkinBand] = band ? GetSpriteRect(band) : ZeroSpriteAnimation();
}

// The stadium atlas's texture and its backdrop (nothing when the description is not loaded).
ResourceScript StadiumBackdropScript() {
    XmlDocument atlas;
    ReadLoadedXml(kStadiumAtlas, &atlas);
    ResourceScript script;
    BuildAtlasScript(&atlas, &script);
    return script;
}

// A load binds textures of its own: assume nothing about the device's state.
void ForgetDeviceState() {
    if (Graphics* graphics = Graphics::Instance())
        graphics->OnDeviceReset();
}

}  // namespace

void LoadStadiumBackdrop() {
    ResourceLoader* loader = ResourceLoader::Instance();
    if (loader->FindResource(kStadiumBackdrop) != nullptr)
        return;
    // Nothing to load without the stadium atlas's description (the game's pictures not loaded).
    const ResourceScript script = StadiumBackdropScript();
    if (script.GetCount() == 0)
        return;
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    ForgetDeviceState();
}

void LoadSkinTextures() {
    GameData* data = GameData::Instance();
    const UserData* user = SaveState::Instance()->GetUserData();
    const Skin* skin = data->GetSkinCount() > 0 ? data->GetSkin(data->ClampSkinIndex(user->skin)) : nullptr;
    if (!skin || skin->res == kStadiumSkinRes) {
        // The previous ordinary skin's group stays until another ordinary skin replaces it.
        LoadStadiumBackdrop();
        ReadSpriteRects(skinTextures, kStadiumBackdrop, "stadium_hp", "stadium_skater", nullptr);
        bandOfSelectedSkin = false;
        return;
    }

    ResourceLoader* loader = ResourceLoader::Instance();
    loader->UnloadResources(StadiumBackdropScript());
    loader->UnloadResources(skinScript);
    loader->UnloadResources(bandScript);
    CString<wchar_t> path;
    path.Format(L"Resources/Skins/%ls", skin->res.GetBuffer());
    XmlDocument* resources = LoadXmlResources();
    XmlNode* node = resources ? resources->FindNode(path.GetBuffer()) : nullptr;
    ResourceScript group;
    if (node)
        group.Parse(node);
    skinScript.Clear();
    bandScript.Clear();
    for (i32 i = group.GetFirst(); i != -1; i = group.GetNext(i)) {
        const ResourceParams& entry = group.Get(i);
        (CompareNoCaseWide(entry.GetName().GetBuffer(), kBandName) == 0 ? bandScript : skinScript).Add(entry);
    }
    bandOfSelectedSkin = true;
    loader->LoadResources(skinScript, 0, nullptr);
    ReadSpriteRects(skinTextures, "skin_bg", "skin_hp", "skin_skater", nullptr);
    ForgetDeviceState();
}

void LoadSkinBand() {
    if (!bandOfSelectedSkin || bandScript.GetCount() == 0 || skinTextures[kSkinBand].texture != nullptr)
        return;
    ResourceLoader::Instance()->LoadResources(bandScript, 0, nullptr);
    skinTextures[kSkinBand] = GetSpriteRect("skin_band");
    ForgetDeviceState();
}

const SpriteAnimation* GetSkinTextures() {
    return skinTextures;
}
