// The "animation" resource: a SpriteAnimation on a loaded texture resource, or on a texture
// of its own made by the "texture" maker from the entry's file.
// Depends on: the resource loader, SpriteAnimation.
#pragma once

#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/Resources/Resource.h"

class AnimationResource : public IResource {
public:
    // Owns texture (null allowed); the animation is the whole texture as one frame.
    AnimationResource(const char* name, ITexture* texture);
    ~AnimationResource() override;

    ITexture* GetOwnedTexture() const { return m_texture; }
    const SpriteAnimation& GetAnimation() const { return m_animation; }
    void SetAnimation(const SpriteAnimation& animation) { m_animation = animation; }

private:
    ITexture* m_texture;
    SpriteAnimation m_animation;
};

class AnimationMaker : public IResourceMaker {
public:
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
};

// The frame grid an entry asks for (frames, columns, rows), completed as the maker does.
void CompleteFrameGrid(i32& frames, i32& columns, i32& rows);
