// Skin textures on the real pack: the stadium skin's pictures, its backdrop loaded only while it
// is selected, an ordinary skin's group loaded inline and replaced by the next, and a reload that
// ends the same.
#include "PackWorld.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/State/Globals.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <gtest/gtest.h>

using namespace packworld;

namespace {

void ExpectSameRegion(const SpriteAnimation& a, const SpriteAnimation& b, const char* what) {
    EXPECT_FLOAT_EQ(a.u, b.u) << what;
    EXPECT_FLOAT_EQ(a.v, b.v) << what;
    EXPECT_FLOAT_EQ(a.du, b.du) << what;
    EXPECT_FLOAT_EQ(a.dv, b.dv) << what;
    EXPECT_EQ(a.width, b.width) << what;
    EXPECT_EQ(a.height, b.height) << what;
    EXPECT_EQ(a.frames, b.frames) << what;
}

bool Loaded(const char* name) {
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    return loader->FindResource(name) != nullptr;
}

using SkinTexturesTest = PackTest;

TEST_F(SkinTexturesTest, StadiumSkinUsesTheStadiumPicturesAndUnloadsNothing) {
    SelectSkin(0);
    LoadSkinTextures();
    ITexture* skinBackdrop = GetSkinTextures()[kSkinBackground].texture;
    ASSERT_NE(skinBackdrop, nullptr);
    SelectSkin(SkinCount() - 1);
    LoadSkinTextures();
    const char* names[3] = {"stadium_bg", "stadium_hp", "stadium_skater"};
    for (i32 i = 0; i < 3; ++i) {
        SpriteAnimation want = GetSpriteRect(names[i]);
        EXPECT_EQ(GetSkinTextures()[i].texture, want.texture) << names[i];
        ExpectSameRegion(GetSkinTextures()[i], want, names[i]);
        EXPECT_NE(GetSkinTextures()[i].texture, nullptr) << names[i];
    }
    // The stadium has no band (the frame stretches its pictures' edges).
    EXPECT_EQ(GetSkinTextures()[kSkinBand].texture, nullptr);
    // The previous skin's group stays loaded until another ordinary skin replaces it.
    EXPECT_TRUE(Loaded("skin_bg"));
    EXPECT_EQ(GetSpriteRect("skin_bg").texture, skinBackdrop);
}

// The stadium's backdrop (and its atlas's texture) is as large as an ordinary skin's: it is there
// while the stadium is selected and goes with the next ordinary skin, as that skin's group does.
TEST_F(SkinTexturesTest, StadiumBackdropIsLoadedOnlyWhileTheStadiumIsSelected) {
    const i32 stadium = SkinCount() - 1;
    SelectSkin(1);
    LoadSkinTextures();
    EXPECT_FALSE(Loaded("stadium_bg"));
    EXPECT_FALSE(Loaded("stadium"));
    // The pictures the stadium shares with the rest of the game stay.
    EXPECT_TRUE(Loaded("stadium_hp"));
    EXPECT_TRUE(Loaded("stadium_skater"));

    SelectSkin(stadium);
    LoadSkinTextures();
    ASSERT_TRUE(Loaded("stadium_bg"));
    EXPECT_TRUE(Loaded("stadium"));
    SpriteAnimation backdrop = GetSpriteRect("stadium_bg");
    ASSERT_NE(backdrop.texture, nullptr);
    ExpectSameRegion(GetSkinTextures()[kSkinBackground], backdrop, "stadium backdrop");
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, backdrop.texture);
    // Selected again: loaded once, the same picture.
    LoadSkinTextures();
    EXPECT_EQ(GetSpriteRect("stadium_bg").texture, backdrop.texture);

    SelectSkin(2);
    LoadSkinTextures();
    EXPECT_FALSE(Loaded("stadium_bg"));
    EXPECT_FALSE(Loaded("stadium"));
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("skin_bg").texture);

    // Loaded ahead of the records (a stadium chosen a tick before LoadSkinTextures): the records
    // stay the ordinary skin's until then, and the next ordinary skin unloads it all the same.
    LoadStadiumBackdrop();
    EXPECT_TRUE(Loaded("stadium_bg"));
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("skin_bg").texture);
    SelectSkin(stadium);
    LoadSkinTextures();
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("stadium_bg").texture);
    SelectSkin(1);
    LoadSkinTextures();
    EXPECT_FALSE(Loaded("stadium_bg"));
}

TEST_F(SkinTexturesTest, NextOrdinarySkinReplacesThePreviousGroup) {
    ASSERT_GE(SkinCount(), 3);
    SelectSkin(1);
    LoadSkinTextures();
    LoadSkinBand();
    SpriteAnimation first[kSkinTextureCount];
    for (i32 i = 0; i < kSkinTextureCount; ++i) {
        first[i] = GetSkinTextures()[i];
        ASSERT_NE(first[i].texture, nullptr) << i;
    }
    // The skater sheet is a grid of frames.
    EXPECT_GT(first[kSkinSkater].frames, 1);
    SelectSkin(2);
    LoadSkinTextures();
    LoadSkinBand();
    const char* names[kSkinTextureCount] = {"skin_bg", "skin_hp", "skin_skater", "skin_band"};
    for (i32 i = 0; i < kSkinTextureCount; ++i)
        EXPECT_EQ(GetSkinTextures()[i].texture, GetSpriteRect(names[i]).texture) << names[i];
    // One group at a time: each name is loaded once, now with the second skin's pictures.
    EXPECT_NE(GetSkinTextures()[kSkinBackground].texture, nullptr);
    EXPECT_TRUE(Loaded("skin_bg"));
}

TEST_F(SkinTexturesTest, LoadingTheSameSkinTwiceEndsTheSame) {
    SelectSkin(1);
    LoadSkinTextures();
    LoadSkinBand();
    SpriteAnimation before[kSkinTextureCount];
    u32 size[kSkinTextureCount][2];
    for (i32 i = 0; i < kSkinTextureCount; ++i) {
        before[i] = GetSkinTextures()[i];
        size[i][0] = before[i].texture->GetWidth();
        size[i][1] = before[i].texture->GetHeight();
    }
    LoadSkinTextures();
    LoadSkinBand();
    for (i32 i = 0; i < kSkinTextureCount; ++i) {
        ExpectSameRegion(GetSkinTextures()[i], before[i], "reloaded");
        ASSERT_NE(GetSkinTextures()[i].texture, nullptr);
        EXPECT_EQ(GetSkinTextures()[i].texture->GetWidth(), size[i][0]);
        EXPECT_EQ(GetSkinTextures()[i].texture->GetHeight(), size[i][1]);
    }
}

// The band is as large as the backdrop and only a window wider than the game area shows it: it
// is loaded when asked for, once, and goes with its skin's group.
TEST_F(SkinTexturesTest, BandIsLoadedOnlyWhenAskedForAndGoesWithItsSkin) {
    SelectSkin(1);
    LoadSkinTextures();
    EXPECT_EQ(GetSkinTextures()[kSkinBand].texture, nullptr);
    EXPECT_FALSE(Loaded("skin_band"));
    LoadSkinBand();
    ITexture* band = GetSkinTextures()[kSkinBand].texture;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band, GetSpriteRect("skin_band").texture);
    ExpectSameRegion(GetSkinTextures()[kSkinBand], GetSpriteRect("skin_band"), "band");
    LoadSkinBand();
    EXPECT_EQ(GetSkinTextures()[kSkinBand].texture, band) << "loaded again";

    SelectSkin(2);
    LoadSkinTextures();
    EXPECT_EQ(GetSkinTextures()[kSkinBand].texture, nullptr);
    EXPECT_FALSE(Loaded("skin_band")) << "the previous skin's band stayed";

    // The stadium has none, whichever ordinary skin's group is still loaded.
    SelectSkin(SkinCount() - 1);
    LoadSkinTextures();
    LoadSkinBand();
    EXPECT_EQ(GetSkinTextures()[kSkinBand].texture, nullptr);
    EXPECT_FALSE(Loaded("skin_band"));
}

TEST_F(SkinTexturesTest, SkinIndexBeyondTheListIsKeptInside) {
    SelectSkin(1000);
    LoadSkinTextures();
    // Clamped to the last skin: the stadium.
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("stadium_bg").texture);
    SelectSkin(-5);
    LoadSkinTextures();
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("skin_bg").texture);
    EXPECT_NE(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("stadium_bg").texture);
}

}  // namespace
