// Loading the game's real pack the way the loading screen does, for the drawing tests and the
// stadium bench: the loader pointed at <build>/media/media_ios.pack with the game's key, the
// makers registered, the start-up groups, the fonts, the atlases and the UI, menu and game
// groups loaded inline, and the settings read. Needs a current GL context and device.
#pragma once

#include <string>

// False with a reason when something the game needs did not load. locale is the folder of the
// texts and their fonts, as the game picks it from the language.
bool LoadGamePack(const std::string& packPath, std::string& error, const char* locale = "locale/english");
// Unloads everything and forgets the makers.
void UnloadGamePack();
