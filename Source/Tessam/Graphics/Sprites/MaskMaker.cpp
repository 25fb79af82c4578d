// The "mask" maker: a prepared mask file through the "Mask" codec, or any image file decoded
// into a surface whose alpha is scanned.
#include "Tessam/CodecPool.h"
#include "Tessam/Graphics/OpenGL/TextureMakerGL.h"
#include "Tessam/Graphics/Sprites/Mask.h"
#include "Tessam/Graphics/TextureMaker.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Graphics/Surface.h"

// Returns null for null params or an empty stream. If a "Mask" codec exists for the path's
// extension, the stream is treated as a prepared mask file. Otherwise the stream is decoded as an
// image, and its whole surface is scanned.
IResource* MaskMaker::Make(ResourceParams* params, IIOStream* stream) {
    if (!params || !stream || stream->GetSize() < 1)
        return nullptr;
    CString<char> name = params->GetNarrowValue(L"name");
    CString<char> path = params->GetNarrowValue(L"path");
    ICodec* codec = CodecPool::Instance()->Find("Mask", PathExtension(path.c_str()));
    if (codec) {
        MemoryStream copy(FilePath(name.c_str()), 16384, 0, StreamModeReadWrite);
        // Decoded bytes land in a memory stream. Load reads from the current position, so the
        // stream is rewound first.
        if (!codec->Decode(stream, &copy))
            return nullptr;
        copy.SetPosition(0);
        MaskResource* mask = new MaskResource(name.c_str());
        // A mask that fails to load is deleted, so the caller gets null rather than a half-read
        // mask.
        if (!mask->Load(&copy)) {
            delete mask;
            return nullptr;
        }
        return mask;
    }
    // The whole stream is read into memory, because the image decoder takes a byte block.
    StreamBytes bytes(stream);
    if (!bytes.GetData())
        return nullptr;
    Surface surface("mask");
    if (!LoadSurfaceFromFileInMemory(bytes.GetData(), bytes.GetSize(), &surface))
        return nullptr;
    MaskResource* mask = new MaskResource(name.c_str());
    mask->BuildFromSurface(&surface, 0, 0, static_cast<i32>(surface.GetWidth()),
                           static_cast<i32>(surface.GetHeight()));
    return mask;
}

// Image decoding is left to the OpenGL surface maker.
bool MaskMakerGL::LoadSurfaceFromFileInMemory(const u8* data, i32 size, ISurface* out) {
    SurfaceMakerGL images;
    return images.LoadSurfaceFromFileInMemory(data, size, out);
}
