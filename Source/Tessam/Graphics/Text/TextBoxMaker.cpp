// The "textbox" maker.
#include "Tessam/Graphics/Text/TextBoxMaker.h"

#include "Tessam/Graphics/Text/Font.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"

// A null text is stored as an empty string, so the resource always holds a valid, possibly empty,
// text; the font pointer is kept exactly as given.
TextBoxResource::TextBoxResource(const char* name, Font* font, const wchar_t* text)
    : IResource(name), m_font(font), m_text(text ? text : L"") {}

TextBoxResource::~TextBoxResource() {}

// Returns null without params, without a "name" or "font" entry, or when that font name finds no
// loaded Font; the stream argument is never read.
IResource* TextBoxMaker::Make(ResourceParams* params, IIOStream*) {
    if (!params)
        return nullptr;
    CString<wchar_t> name = params->GetValue(L"name");
    CString<wchar_t> fontName = params->GetValue(L"font");
    CString<wchar_t> text = params->GetValue(L"string");
    if (name.IsEmpty() || fontName.IsEmpty())
        return nullptr;
    ResourceLoader* loader = ResourceLoader::Instance();
    // The loader's lock stays held from the font lookup until the function returns, covering the
    // creation of the resource that keeps the font pointer.
    ScopedLock guard(loader->GetLock());
    // Another resource type under the font's name is no font.
    Font* font = dynamic_cast<Font*>(loader->FindResource(fontName.c_str()));
    if (!font)
        return nullptr;
    CString<char> narrowName;
    // Resource names are narrow strings, so the wide script name is converted before it is passed
    // on.
    ToNarrowString(name, narrowName);
    return new TextBoxResource(narrowName.c_str(), font, text.c_str());
}
