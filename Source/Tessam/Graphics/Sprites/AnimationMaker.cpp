// The "animation" maker.
#include "Tessam/Graphics/Sprites/AnimationMaker.h"

#include "Tessam/Graphics/TextureMaker.h"
#include "Tessam/Graphics/VertexData.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"

AnimationResource::AnimationResource(const char* name, ITexture* texture)
    : IResource(name), m_texture(texture), m_animation(texture) {}

// Deletes only a texture the maker created for this entry; a texture found by name is passed in as
// null, so the loader's copy is never freed here.
AnimationResource::~AnimationResource() {
    delete m_texture;
}

namespace {

// Division rounding up, with 0 for a divisor of 0 or less; CeilDiv(10, 4) = (10 + 3) / 4 = 3.
i32 CeilDiv(i32 a, i32 b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

}  // namespace

// Negative values count as unset (0). A missing frame count comes from the grid, and a missing
// dimension comes from the frame count. For example, frames 10, columns 0, rows 3 gives columns 4;
// all three 0 gives 1, 1, 1.
void CompleteFrameGrid(i32& frames, i32& columns, i32& rows) {
    if (frames < 0)
        frames = 0;
    if (columns < 0)
        columns = 0;
    if (rows < 0)
        rows = 0;
    // The frame count is columns times rows, where an unset column count counts as 1 and an unset
    // row count is left out. So frames 0, columns 0, rows 3 gives 3 frames, and later 1 column.
    if (frames == 0) {
        frames = columns < 1 ? 1 : columns;
        if (rows > 0)
            frames *= rows;
    }
    // With neither dimension given, every frame sits in a single row.
    if (columns == 0 && rows == 0) {
        columns = frames;
        rows = 1;
    } else if (columns == 0)
        columns = CeilDiv(frames, rows);
    else if (rows == 0)
        rows = CeilDiv(frames, columns);
}

// Returns null for null params or for a named texture that cannot be found. Without a texture
// name, it still returns a resource, with a null texture, if the stream is null or the texture
// maker fails.
IResource* AnimationMaker::Make(ResourceParams* params, IIOStream* stream) {
    if (!params)
        return nullptr;
    CString<wchar_t> scaleText = params->GetValue(L"scale");
    f32 scale = scaleText.IsEmpty() ? 1.0f : static_cast<f32>(WideToDouble(scaleText.c_str()));
    i32 x = IntParam(params, L"x"), y = IntParam(params, L"y");
    i32 w = IntParam(params, L"w"), h = IntParam(params, L"h");
    i32 frames = IntParam(params, L"frames");
    i32 columns = IntParam(params, L"framesX");
    i32 rows = IntParam(params, L"framesY");
    CString<char> name = params->GetNarrowValue(L"name");
    CString<wchar_t> textureName = params->GetValue(L"texture");
    CString<wchar_t> path = params->GetValue(L"path");
    path.ToLower();
    CompleteFrameGrid(frames, columns, rows);

    ResourceLoader* loader = ResourceLoader::Instance();
    ITexture* texture = nullptr;
    ITexture* owned = nullptr;
    // A texture named by the entry is shared: it is looked up under the loader's lock and is not
    // owned.
    if (!textureName.IsEmpty()) {
        ScopedLock guard(loader->GetLock());
        // Anything but a texture under that name is as good as missing.
        texture = dynamic_cast<ITexture*>(loader->FindResource(textureName.c_str()));
        if (!texture)
            return nullptr;
    } else {
        // Otherwise a private texture is decoded from this entry's stream, under the name "anim."
        // plus the entry's name.
        IResourceMaker* textureMaker = loader->FindMaker("texture");
        if (textureMaker && stream) {
            CString<wchar_t> tempName;
            tempName.Format(L"anim.%ls", params->GetName().c_str());
            ResourceParams entry;
            entry.AddParam(CString<wchar_t>(L"name"), tempName);
            entry.AddParam(CString<wchar_t>(L"type"), CString<wchar_t>(L"texture"));
            entry.AddParam(CString<wchar_t>(L"path"), path);
            IResource* made = textureMaker->Make(&entry, stream);
            // A made resource that is not a texture is deleted, and the animation goes on without
            // one.
            owned = dynamic_cast<ITexture*>(made);
            if (!owned)
                delete made;
        }
        texture = owned;
    }

    // A width or height of 0 takes the texture's full size.
    if (w == 0 && texture)
        w = static_cast<i32>(texture->GetWidth());
    if (h == 0 && texture)
        h = static_cast<i32>(texture->GetHeight());
    SpriteAnimation animation;
    animation.Set(texture, x, y, w, h, frames, columns, rows);
    // Scripts can hold any scale: the conversion stays defined.
    animation.width = TruncToInt(static_cast<f32>(animation.width) * scale);
    animation.height = TruncToInt(static_cast<f32>(animation.height) * scale);

    // Passing owned rather than texture keeps the destructor from deleting a shared texture.
    AnimationResource* resource = new AnimationResource(name.c_str(), owned);
    resource->SetAnimation(animation);
    return resource;
}
