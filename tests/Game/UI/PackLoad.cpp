// Loading the game's real pack (implementation).
#include "PackLoad.h"

#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Graphics/Text/FontMaker.h"
#include "Tessam/PackKey.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceScript.h"

namespace {

// One maker for each resource kind; the loader is given pointers to these, so they stay alive in
// gMakers until UnloadGamePack.
struct Makers {
    RawResourceMaker raw;
    TextureMakerGL texture;
    SurfaceMakerGL image;
    AnimationMaker animation;
    FontMaker font;
};

// Created on the first load and reused by later ones; deleted only by UnloadGamePack.
Makers* gMakers = nullptr;

// Reads the named raw XML under the loader's lock and turns it into font or atlas entries appended
// to the script; the lock is released before the script is built.
void AddAtlas(const char* rawName, bool fonts, ResourceScript& script) {
    XmlDocument description;
    {
        ResourceLoader* loader = ResourceLoader::Instance();
        ScopedLock lock(loader->GetLock());
        LoadRawXml(loader->FindResource(rawName), &description);
    }
    if (fonts)
        BuildFontScript(&description, &script);
    else
        BuildAtlasScript(&description, &script);
}

}  // namespace

bool LoadGamePack(const std::string& packPath, std::string& error, const char* locale) {
    if (!gMakers)
        gMakers = new Makers();
    ResourceLoader* loader = ResourceLoader::Instance();
    u8 key[PackKey::kMaxKeyLength];
    // Build returns the length it wrote, and only that many bytes go to the loader.
    i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
    loader->SetPackKey(key, keyLength);
    loader->SetPackPath(packPath.c_str());
    loader->SetMediaFolder("media");
    loader->SetBasePath(locale);
    loader->RegisterMaker("raw", &gMakers->raw);
    loader->RegisterMaker("texture", &gMakers->texture);
    loader->RegisterMaker("image", &gMakers->image);
    loader->RegisterMaker("animation", &gMakers->animation);
    loader->RegisterMaker("font", &gMakers->font);

    XmlDocument* resources = LoadXmlResources();
    if (!resources->GetRoot()) {
        error = "no resource description in " + packPath;
        return false;
    }
    // The start-up and LoadXML groups are loaded inline before AddAtlas runs, which looks up raw
    // resources by name.
    ResourceScript startup;
    startup.Parse(resources->FindNode(L"Resources/Startup"));
    startup.Parse(resources->FindNode(L"Resources/LoadXML"));
    loader->LoadResources(startup, LOAD_INLINE, nullptr);
    ResourceScript main;
    // Fonts come first, then the three atlases, then the UI, menu and game groups, all in one
    // script loaded inline.
    AddAtlas("xml_fontpack", true, main);
    for (const char* atlas : {"xml_uipack", "xml_skinpack", "xml_stadiumpack"})
        AddAtlas(atlas, false, main);
    for (const wchar_t* group : {L"Resources/UI", L"Resources/Menu", L"Resources/Game"})
        main.Parse(resources->FindNode(group));
    loader->LoadResources(main, LOAD_INLINE, nullptr);
    // The settings are read only after everything is loaded; on failure the reason comes from
    // GameData.
    if (!GameData::Instance()->Reload()) {
        error = GameData::Instance()->GetError().GetBuffer();
        return false;
    }
    return true;
}

void UnloadGamePack() {
    // Resources are unloaded before the makers are deleted, because the loader holds pointers to
    // them.
    ResourceLoader::Instance()->UnloadAll();
    delete gMakers;
    gMakers = nullptr;
}
