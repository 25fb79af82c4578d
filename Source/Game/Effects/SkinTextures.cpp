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

// The skin group currently loaded.
ResourceScript skinScript;
SpriteAnimation skinTextures[kSkinTextureCount] = {ZeroSpriteAnimation(), ZeroSpriteAnimation(),
                                                   ZeroSpriteAnimation(), ZeroSpriteAnimation()};
SpriteAnimation stadiumTextures[kSkinTextureCount] = {ZeroSpriteAnimation(), ZeroSpriteAnimation(),
                                                      ZeroSpriteAnimation(), ZeroSpriteAnimation()};

// The skin drawn with the always-loaded stadium pictures.
const wchar_t kStadiumSkinRes[] = L"skin12";

// A null name: that picture is not there (all zeros).
void ReadSpriteRects(SpriteAnimation* out, const char* background, const char* front, const char* skater,
                     const char* band) {
    out[kSkinBackground] = GetSpriteRect(background);
    out[kSkinFront] = GetSpriteRect(front);
    out[kSkinSkater] = GetSpriteRect(skater);
    out[kSkinBand] = band ? GetSpriteRect(band) : ZeroSpriteAnimation();
}

}  // namespace

void LoadSkinTextures() {
    ReadSpriteRects(stadiumTextures, "stadium_bg", "stadium_hp", "stadium_skater", nullptr);

    GameData* data = GameData::Instance();
    const UserData* user = SaveState::Instance()->GetUserData();
    const Skin* skin = data->GetSkinCount() > 0 ? data->GetSkin(data->ClampSkinIndex(user->skin)) : nullptr;
    if (!skin || skin->res == kStadiumSkinRes) {
        for (i32 i = 0; i < kSkinTextureCount; ++i)
            skinTextures[i] = stadiumTextures[i];
        return;
    }

    ResourceLoader* loader = ResourceLoader::Instance();
    loader->UnloadResources(skinScript);
    CString<wchar_t> path;
    path.Format(L"Resources/Skins/%ls", skin->res.GetBuffer());
    XmlDocument* resources = LoadXmlResources();
    XmlNode* node = resources ? resources->FindNode(path.GetBuffer()) : nullptr;
    skinScript.Clear();
    if (node)
        skinScript.Parse(node);
    loader->LoadResources(skinScript, 0, nullptr);
    ReadSpriteRects(skinTextures, "skin_bg", "skin_hp", "skin_skater", "skin_band");

    // The load bound textures of its own: assume nothing about the device's state.
    if (Graphics* graphics = Graphics::Instance())
        graphics->OnDeviceReset();
}

const SpriteAnimation* GetSkinTextures() {
    return skinTextures;
}
