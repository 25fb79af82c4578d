// The "font" maker.
#include "Tessam/Graphics/Text/FontMaker.h"

#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Graphics/Text/BitMapFont.h"
#include "Tessam/Graphics/TextureMaker.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"

IResource* FontMaker::Make(ResourceParams* params, IIOStream*) {
    if (!params)
        return nullptr;
    CString<wchar_t> name = params->GetValue(L"name");
    CString<wchar_t> dataName = params->GetValue(L"data");
    CString<wchar_t> imageName = params->GetValue(L"image");
    if (name.IsEmpty() || dataName.IsEmpty() || imageName.IsEmpty())
        return nullptr;
    i32 x = IntParam(params, L"x"), y = IntParam(params, L"y");
    i32 srcW = IntParam(params, L"srcW"), srcH = IntParam(params, L"srcH");

    CString<char> narrowName;
    ToNarrowString(name, narrowName);
    ResourceLoader* loader = ResourceLoader::Instance();
    // Held while the raw bytes are read: nothing may unload them meanwhile.
    ScopedLock guard(loader->GetLock());
    ITexture* texture = dynamic_cast<ITexture*>(loader->FindResource(imageName.c_str()));
    RawResource* data = dynamic_cast<RawResource*>(loader->FindResource(dataName.c_str()));
    if (!texture || !data)
        return nullptr;

    BitMapFont* font = new BitMapFont(narrowName.c_str(), texture);
    if (!font->LoadFromMemory(data->GetData(), data->GetSize())) {
        DebugPrint("FONT: data of <%s> is not valid\n", narrowName.c_str());
        delete font;
        return nullptr;
    }
    if (srcW >= 1 && srcH >= 1)
        font->SetTextureRegion(x, y, NextPowerOfTwo(srcW), NextPowerOfTwo(srcH));
    // Characters the font does not hold (a friend's name in another script) are drawn at run
    // time at the font's size: its line advance is the face's line height, 1.164 em for the
    // game's faces, and its outline about a twelfth of the em.
    const i32 em = static_cast<i32>(font->GetMetrics()->lineAdvance / 1.164f + 0.5f);
    font->EnableFallback(em, em / 12 > 1 ? em / 12 : 1);
    return font;
}
