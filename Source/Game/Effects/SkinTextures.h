// Skin textures: the selected skin's three pictures (backdrop, front layer, skater sheet). Only
// the selected skin's group is kept loaded; the stadium skin ("skin12") uses the stadium
// pictures, which are always loaded.
#pragma once

#include "Tessam/Graphics/Sprites/SpriteAnimation.h"

enum SkinTexture { kSkinBackground = 0, kSkinFront = 1, kSkinSkater = 2 };

// Loads the selected skin's group (unloading the previous one) and refreshes the records.
void LoadSkinTextures();
// The three records, valid for the program's life; they change in place at each load.
const SpriteAnimation* GetSkinTextures();
