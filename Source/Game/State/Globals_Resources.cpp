// The resource-description helpers: the game's resources.xml, raw XML resources, atlas and font
// descriptions turned into resource scripts, and sprite and glyph regions.
#include "Game/State/ByteSpanStream.h"
#include "Game/State/Globals.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Graphics/Text/Font.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceScript.h"

#include <cstring>

namespace {
// Parsed by LoadXmlResources into a script with one raw resource, which the loader then looks up
// under the name xml_resources.
constexpr const wchar_t* kResourcesScript =
    L"<Resources><Resource type=\"raw\" name=\"xml_resources\" path=\"resources.xml\"/></Resources>";

// Text cut at its first '.' (whole without one).
CString<wchar_t> CutAtDot(const wchar_t* text) {
    CString<wchar_t> out(text ? text : L"");
    // "Hero.idle.png" gives "Hero"; ".png" gives an empty text, since a dot at position 0 cuts
    // everything.
    i32 dot = out.Find(0, L".");
    if (dot >= 0)
        out.SetLength(dot);
    return out;
}

// Attribute values become attribute values of the built script: markup characters are escaped so
// that a name cannot end its attribute or add entries.
CString<wchar_t> Escaped(const CString<wchar_t>& text) {
    CString<wchar_t> out;
    for (i32 k = 0; k < text.GetLength(); ++k) {
        wchar_t c = text[k];
        // Each character is looked at once, so "a<b" becomes "a&lt;b" and an existing "&amp;"
        // becomes "&amp;amp;". Single quotes stay as they are, because the built script quotes
        // every attribute with double quotes.
        if (c == L'&')
            out.Append(L"&amp;");
        else if (c == L'<')
            out.Append(L"&lt;");
        else if (c == L'>')
            out.Append(L"&gt;");
        else if (c == L'"')
            out.Append(L"&quot;");
        else
            out.AppendChar(c);
    }
    return out;
}

i32 IntAttributeOr(const XmlNode* node, const wchar_t* name, i32 absent) {
    const wchar_t* value = node->GetAttribute(name);
    // Only a missing attribute gives absent. Any text that is present, even an empty one, goes to
    // WideToInt.
    return value ? WideToInt(value) : absent;
}

// The smallest power of two, at least 2, not below n; -1 beyond 2^30.
i32 SourceSize(i32 n) {
    // Stopping above 2^30 keeps size from shifting past the top of i32. For n = 2^30 the loop ends
    // at exactly 2^30.
    if (n > (1 << 30))
        return -1;
    // Starting at 2 makes n of 0, 1 or any negative value give 2. For n = 100, size doubles
    // through 2, 4, ..., 64 and returns 128.
    i32 size = 2;
    while (size < n)
        size <<= 1;
    return size;
}

// One child of an atlas description: a name already cut, lower-cased and escaped for the script,
// and a pixel rectangle.
struct AtlasSprite {
    CString<wchar_t> name;
    i32 x, y, w, h;
};

AtlasSprite ReadSprite(const XmlNode* node) {
    AtlasSprite s;
    // The name is cut and lower-cased before it is escaped, so the escape entities are never
    // altered. "Gem.PNG" becomes "gem".
    s.name = CutAtDot(node->GetAttribute(L"n"));
    s.name.ToLower();
    s.name = Escaped(s.name);
    // Missing coordinates read as -1 and missing sizes as 0. A sprite with no rectangle is still
    // written, as x="-1" y="-1" w="0" h="0".
    s.x = IntAttributeOr(node, L"x", -1);
    s.y = IntAttributeOr(node, L"y", -1);
    s.w = IntAttributeOr(node, L"w", 0);
    s.h = IntAttributeOr(node, L"h", 0);
    return s;
}

// Adds the built script text's entries to the script.
void ParseInto(const CString<wchar_t>& text, ResourceScript* script) {
    // The text is parsed as one whole document, so no entry reaches script until the texture and
    // every sprite have been written into it.
    XmlDocument built(text);
    script->Parse(built.GetRoot());
}

// The script of an atlas description: one texture resource named after the image (lower-cased,
// cut at its first '.', loaded from folder + image), then what addSprite writes for each sprite.
void BuildSpriteScript(XmlDocument* description, ResourceScript* script, const wchar_t* folder,
                       void (*addSprite)(const AtlasSprite& sprite, const wchar_t* texture,
                                         CString<wchar_t>& text)) {
    if (description == nullptr || script == nullptr || description->GetRoot() == nullptr)
        return;
    const XmlNode* root = description->GetRoot();
    // A missing imagePath gives an empty texture name and a path that is just the folder.
    const wchar_t* imagePath = root->GetAttribute(L"imagePath");
    CString<wchar_t> image(imagePath ? imagePath : L"");
    image.ToLower();
    // Name and path come from the same lower-cased text. imagePath "Atlas.PNG" with folder "game/"
    // gives name "atlas" and path "game/atlas.png".
    CString<wchar_t> name = Escaped(CutAtDot(image.GetBuffer()));
    image = Escaped(image);
    CString<wchar_t> text(L"<Script>");
    CString<wchar_t> line;
    line.Format(L"<Resource type=\"texture\" name=\"%ls\" path=\"%ls%ls\"/>", name.GetBuffer(), folder,
                image.GetBuffer());
    text.Append(line);
    // Every child of the root is read as a sprite, whatever its element name. Each one is given
    // the texture name so that its entry can refer to the texture.
    for (i32 k = 0; k < root->GetChildCount(); ++k)
        addSprite(ReadSprite(root->GetChild(k)), name.GetBuffer(), text);
    text.Append(L"</Script>");
    ParseInto(text, script);
}
}  // namespace

XmlDocument* LoadXmlResources() {
    // While the root is still empty, each call loads and parses again. Once a root exists, the
    // same document is returned without touching the loader.
    if (gResourcesXml.GetRoot() != nullptr)
        return &gResourcesXml;
    ResourceScript script;
    XmlDocument text{CString<wchar_t>(kResourcesScript)};
    script.Parse(text.GetRoot());
    ResourceLoader* loader = ResourceLoader::Instance();
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    // The loader's lock is held across both the lookup and the parse, so the raw bytes are read
    // while the loader's table is locked.
    ScopedLock lock(loader->GetLock());
    LoadRawXml(loader->FindResource("xml_resources"), &gResourcesXml);
    return &gResourcesXml;
}

void LoadRawXml(IResource* raw, XmlDocument* document) {
    // A null resource or a non-raw one fails the cast, and document is left untouched.
    RawResource* bytes = dynamic_cast<RawResource*>(raw);
    if (bytes == nullptr || document == nullptr)
        return;
    // The document is parsed from the raw resource's bytes through a stream over their data and
    // size.
    ByteSpanStream stream(bytes->GetData(), bytes->GetSize());
    document->Load(&stream);
}

void ReadLoadedXml(const char* rawName, XmlDocument* document) {
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    LoadRawXml(loader->FindResource(rawName), document);
}

void BuildAtlasScript(XmlDocument* description, ResourceScript* script) {
    BuildSpriteScript(description, script, L"game/",
                      [](const AtlasSprite& s, const wchar_t* texture, CString<wchar_t>& text) {
                          CString<wchar_t> line;
                          line.Format(
                              L"<Resource type=\"animation\" name=\"%ls\" texture=\"%ls\" x=\"%d\" y=\"%d\" "
                              L"w=\"%d\" h=\"%d\" "
                              L"frames=\"1\" framesX=\"1\"/>",
                              s.name.GetBuffer(), texture, s.x, s.y, s.w, s.h);
                          text.Append(line);
                      });
}

void BuildFontScript(XmlDocument* description, ResourceScript* script) {
    BuildSpriteScript(description, script, L"fonts/",
                      [](const AtlasSprite& s, const wchar_t* texture, CString<wchar_t>& text) {
                          const wchar_t* n = s.name.GetBuffer();
                          CString<wchar_t> line;
                          line.Format(L"<Resource type=\"raw\" name=\"fd_%ls\" path=\"fonts/%ls.psg\"/>", n,
                                      n);
                          text.Append(line);
                          line.Format(
                              L"<Resource type=\"font\" name=\"%ls\" data=\"fd_%ls\" image=\"%ls\" x=\"%d\" "
                              L"y=\"%d\" srcW=\"%d\" "
                              L"srcH=\"%d\"/>",
                              n, n, texture, s.x, s.y, SourceSize(s.w), SourceSize(s.h));
                          text.Append(line);
                      });
}

SpriteAnimation ZeroSpriteAnimation() {
    SpriteAnimation a;
    // Every field, pointers included, starts at zero. This is what callers get back when a sprite
    // or glyph is not found.
    std::memset(static_cast<void*>(&a), 0, sizeof(a));
    return a;
}

SpriteAnimation GetSpriteRect(const char* name) {
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    AnimationResource* found = dynamic_cast<AnimationResource*>(loader->FindResource(name));
    // The lock spans the lookup and the copy of the animation. A missing name, or a resource that
    // is not an animation, gives the zeroed animation.
    return found ? found->GetAnimation() : ZeroSpriteAnimation();
}

SpriteAnimation GetGlyphAnimation(Font* font, u32 character) {
    SpriteAnimation a = ZeroSpriteAnimation();
    if (font == nullptr)
        return a;
    const Glyph* glyph = font->GetGlyph(character);
    if (glyph == nullptr)
        return a;
    a.texture = glyph->texture;
    a.u = glyph->uv[0];
    a.v = glyph->uv[1];
    // uv holds the two corners as u0, v0, u1, v1, so du and dv are spans. For example, uv {0.25,
    // 0.5, 0.375, 0.625} gives u 0.25, v 0.5, du 0.125 and dv 0.125.
    a.du = glyph->uv[2] - glyph->uv[0];
    a.dv = glyph->uv[3] - glyph->uv[1];
    // The box size is cut toward zero to whole pixels, so 7.9 gives a width of 7.
    a.width = static_cast<i32>(glyph->box[0]);
    a.height = static_cast<i32>(glyph->box[1]);
    a.frames = 1;
    a.framesX = 1;
    a.framesY = 1;
    return a;
}
