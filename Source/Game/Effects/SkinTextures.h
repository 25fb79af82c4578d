// Skin textures: the selected skin's pictures (backdrop, front layer, skater sheet, band). Only
// the selected skin's group is kept loaded. The stadium skin ("skin12") uses the stadium
// pictures: its front and skater sheet lie in pictures loaded for the whole game, its backdrop
// (a picture of its own, as large as an ordinary skin's) is loaded only while it is selected.
#pragma once

#include "Tessam/Graphics/Sprites/SpriteAnimation.h"

// kSkinBand: what a window wider than the game area shows beside it (see MenuBackground::Frame);
// the stadium has none (all zeros), and an ordinary skin's is there once LoadSkinBand ran.
enum SkinTexture {
    kSkinBackground = 0,
    kSkinFront = 1,
    kSkinSkater = 2,
    kSkinBand = 3,
    kSkinTextureCount = 4
};

// Loads the selected skin's group (unloading the previous one) and refreshes the records; the
// band's record stays empty until LoadSkinBand. The stadium loads its backdrop and unloads
// nothing; an ordinary skin unloads the stadium's backdrop with the previous skin's group.
void LoadSkinTextures();
// Loads the stadium's backdrop unless it is loaded, leaving the records as they are: for a
// stadium selected where the next LoadSkinTextures is a tick away, so that no frame draws the
// stadium without it. Call it outside a draw (the load binds textures of its own).
void LoadStadiumBackdrop();
// Loads the selected skin's band, once, if it has one (the stadium has none): for a window wider
// than the game area. Call it outside a draw (the load binds textures of its own): from an update.
void LoadSkinBand();
// The kSkinTextureCount records, valid for the program's life; they change in place at each load.
const SpriteAnimation* GetSkinTextures();
