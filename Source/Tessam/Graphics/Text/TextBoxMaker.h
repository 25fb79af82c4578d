// The "textbox" resource: a named pair of a loaded font and a text.
// Depends on: Font, the resource loader.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/Resources/Resource.h"

class Font;

class TextBoxResource : public IResource {
public:
    TextBoxResource(const char* name, Font* font, const wchar_t* text);
    ~TextBoxResource() override;

    Font* GetFont() const { return m_font; }
    const CString<wchar_t>& GetText() const { return m_text; }

private:
    Font* m_font;  // not owned
    CString<wchar_t> m_text;
};

class TextBoxMaker : public IResourceMaker {
public:
    // Needs "name" and "font" (a loaded font resource); "string" may be empty.
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
};
