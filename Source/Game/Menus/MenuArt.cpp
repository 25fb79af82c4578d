// MenuArt: shared set-up helpers of the menus.
#include "Game/Menus/MenuArt.h"

#include "Game/State/Globals.h"
#include "Tessam/Graphics/Text/Font.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <cstdio>

// The loader's lock is held during the lookup. dynamic_cast gives null when the resource is
// missing or is not a Font.
Font* FindFont(const char* name) {
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    return dynamic_cast<Font*>(loader->FindResource(name));
}

void SetupText(TextBox& box, VertexBuffer* vb, const char* font, u32 alignment, i32 x, i32 y, i32 width,
               i32 height) {
    box.SetVertexBuffer(vb);
    box.SetFont(FindFont(font));
    box.SetAlignment(alignment);
    box.SetBounds(x, y, width, height);
}

void SetupSprite(Sprite& sprite, VertexBuffer* vb, const char* name, f32 anchorX, f32 anchorY) {
    sprite.SetVertexBuffer(vb);
    sprite.SetAnimation(GetSpriteRect(name));
    sprite.SetShader(1);
    sprite.SetAnchor(anchorX, anchorY);
}

CString<char> SkinPictureName(i32 icon) {
    char name[32];
    // "location" followed by the number, for example icon 3 gives "location3". snprintf cuts the
    // name at 31 characters.
    snprintf(name, sizeof(name), "location%d", icon);
    return CString<char>(name);
}

// A copy of the whole animation with its width and u extent halved and its frames set to 2 by 1.
// For example, a 280-wide picture gives two frames 140 wide.
SpriteAnimation TwoFrameAnimation(const SpriteAnimation& whole) {
    SpriteAnimation cut = whole;
    cut.width = whole.width / 2;
    cut.du = whole.du * 0.5f;
    cut.frames = 2;
    cut.framesX = 2;
    cut.framesY = 1;
    return cut;
}

Tween PopInTween() {
    Parametric turn, grow;
    turn.MakeSpring(96, 1, 4, kSpringStep);
    grow.MakeSpring(160, 0, 10, kSpringStep);
    Tween tween;
    tween.SetRotation(Vector3(0, 0, 0.31415927f), Vector3(0, 0, 0), turn, 1.5f, 0);
    tween.SetScale(Vector3(0, 0, 0), Vector3(1, 1, 1), grow, 1.0f, 0);
    return tween;
}

Tween BeatTween(f32 scale) {
    Parametric beat;
    beat.MakeSpring(32, 0, 3, kSpringStep);
    Tween tween;
    tween.SetScale(Vector3(scale, scale, scale), Vector3(1, 1, 1), beat, 0.75f, 0);
    return tween;
}

// Rescales only when both lengths are positive and differ. For example, a scroll of -600 on a 600
// slide resized to 900 becomes -900. The first call, with slidePixels at 0, only records the
// length.
void FollowSlide(Vector3& scroll, f32& slidePixels, f32 nowPixels) {
    if (slidePixels > 0 && nowPixels > 0 && nowPixels != slidePixels)
        scroll.x *= nowPixels / slidePixels;
    slidePixels = nowPixels;
}
