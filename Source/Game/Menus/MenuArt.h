// MenuArt: small set-up helpers shared by the main menu and its screens: text boxes on a font
// found by resource name, the two-frame skin pictures ("location%d": available, locked) and
// the buttons' pop-in tween.
#pragma once

#include "Game/Effects/Tween.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Graphics/Text/TextFormat.h"

class Font;
class VertexBuffer;

// The loaded font of that resource name, or null (the box then draws nothing).
Font* FindFont(const char* name);
// Buffer, font, alignment flags and layout bounds of a text box.
void SetupText(TextBox& box, VertexBuffer* vb, const char* font, u32 alignment, i32 x, i32 y, i32 width,
               i32 height);
// A sprite of the named atlas picture on the buffer, drawn blended (preset 1), anchored.
void SetupSprite(Sprite& sprite, VertexBuffer* vb, const char* name, f32 anchorX, f32 anchorY);
// "location%d": the picture of the skin with that icon number.
CString<char> SkinPictureName(i32 icon);
// A picture cut into two frames side by side (frame width and u extent halved).
SpriteAnimation TwoFrameAnimation(const SpriteAnimation& whole);
// Half a turn, radians: the selection circles turn half a turn a second.
constexpr f32 kPi = 3.1415927f;
// The spring sampling step of every menu animation, seconds.
constexpr f32 kSpringStep = 0.0125f;
// Buttons popping in: a turn of a tenth of a half-turn unwinding over 1.5 s and a scale from
// nothing over 1 s, both on springs.
Tween PopInTween();
// The beat of a picture: scale from s down to 1 over 0.75 s on a soft spring.
Tween BeatTween(f32 scale);
// A screen slid in by moving the view: its slide is slidePixels long on the screen, and a resized
// window makes it nowPixels. The scroll (pixels) keeps its share of the slide, so that the screen
// stays where it was instead of panning to the new length; slidePixels becomes nowPixels.
void FollowSlide(Vector3& scroll, f32& slidePixels, f32 nowPixels);
