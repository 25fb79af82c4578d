// The engine's small XML reader: resource scripts, settings, the text table, text-box and
// font descriptions and Collada models.
//
// XmlDocument decodes a whole stream into wide text (UnicodeEncoder) and parses it into a tree
// of XmlNode elements with attributes and text, all held in one arena per document; nodes are found by paths
// of element names separated by '/' or '\'. It is forgiving: malformed markup gives a best-effort tree. It
// knows comments (nested ones too), a leading declaration, the five named entities and numeric references,
// and quoting with " or '. No DTD, namespaces, CDATA or processing instructions. Elements nested deeper than
// XML_MAX_DEPTH are refused: the document then has no root and GetError says why. A stream that is not
// well-formed UTF-8 (or holds a zero character) is refused the same way, with the byte offset of the first
// bad byte. Depends on: CString, Array, XmlArena, streams, Unicode.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/CString.h"
#include "Tessam/XMLArena.h"

class IIOStream;

enum { XML_MAX_DEPTH = 256 };

struct XmlAttribute {
    const wchar_t* name;   // zero-terminated
    const wchar_t* value;  // zero-terminated, entities decoded
    i32 nameLength;
    i32 valueLength;
};

// An element. Every node, name, value and table of a tree lives in one XmlArena (the
// document's, or the arena a standalone node makes for itself), so a tree is freed in one step.
class XmlNode {
public:
    // A standalone element with an arena of its own; children added to it share that arena and
    // go when it goes.
    explicit XmlNode(const wchar_t* name);
    ~XmlNode();

    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // A root node held by arena: it goes when the arena is freed and is never deleted.
    static XmlNode* Create(XmlArena* arena, const wchar_t* name, i32 nameLength) {
        return Create(arena, nullptr, name, nameLength);
    }
    // A new last child in this tree's arena.
    XmlNode* AddChild(const wchar_t* name);
    XmlNode* AddChild(const wchar_t* name, i32 nameLength);

    const wchar_t* GetName() const { return m_name; }
    const wchar_t* GetValue() const { return m_value ? m_value : L""; }
    i32 GetNameLength() const { return m_nameLength; }
    i32 GetValueLength() const { return m_valueLength; }

    // Entities are decoded, once.
    void SetValue(const wchar_t* text);
    void AppendValue(const wchar_t* text);
    void AppendValue(const wchar_t* text, i32 length);
    // Appended even when the name is already there (lookups find the first).
    void AddAttribute(const wchar_t* name, const wchar_t* value);
    void AddAttribute(const wchar_t* name, i32 nameLength, const wchar_t* value, i32 valueLength);

    // Room for n attributes in one step (the parser knows how many a tag has).
    void ReserveAttributes(i32 n);

    i32 GetAttributeCount() const { return m_attributeCount; }
    const wchar_t* GetAttributeName(i32 i) const;
    const wchar_t* GetAttributeValue(i32 i) const;
    // The first attribute with exactly this name (case-sensitive), or null.
    const wchar_t* GetAttribute(const wchar_t* name) const;

    i32 GetChildCount() const { return m_childCount; }
    XmlNode* GetChild(i32 i) const;
    XmlNode* GetParent() const { return m_pParent; }

    // The first node the path reaches, depth first in document order; a matching child whose
    // subtree does not resolve the rest is passed over. Null when nothing resolves.
    XmlNode* FindChild(const wchar_t* path) const;
    // Empties out, then collects every node the path reaches, in document order.
    void FindChildren(const wchar_t* path, Array<XmlNode*>& out) const;

    // Trims the value's leading and trailing whitespace (the parser does this when an element ends).
    void TrimValue();

private:
    // A node of arena's tree; the arena holds the node itself too (see Create).
    XmlNode(XmlArena* arena, XmlNode* parent, const wchar_t* name, i32 nameLength);
    static XmlNode* Create(XmlArena* arena, XmlNode* parent, const wchar_t* name, i32 nameLength);

    const wchar_t* CopyText(const wchar_t* text, i32 length);
    void CollectChildren(const wchar_t* path, Array<XmlNode*>& out) const;

    XmlArena* m_pArena;
    XmlArena* m_pOwnArena;  // a standalone node's own arena, else null
    XmlNode* m_pParent;
    const wchar_t* m_name;
    wchar_t* m_value;  // null while empty
    XmlAttribute* m_attributes;
    XmlNode** m_children;  // document order
    i32 m_nameLength;
    i32 m_valueLength;
    i32 m_valueCapacity;  // characters, the terminator included
    i32 m_attributeCount;
    i32 m_attributeCapacity;
    i32 m_childCount;
    i32 m_childCapacity;
};

// Appends text with the entities decoded (single pass: the output is not decoded again).
void XmlDecodeEntities(const wchar_t* text, i32 length, CString<wchar_t>& out);
// The same into out, which has room for length characters (decoding never lengthens text);
// returns the characters written. Writes no terminator.
i32 XmlDecodeEntities(const wchar_t* text, i32 length, wchar_t* out);

class XmlDocument {
public:
    XmlDocument();
    explicit XmlDocument(IIOStream* stream);
    explicit XmlDocument(const CString<wchar_t>& text);
    ~XmlDocument();

    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Decodes the stream from its current position (up to twice its size in characters) and
    // parses it. A stream that cannot be read gives an empty document.
    void Load(IIOStream* stream);
    void Parse(const CString<wchar_t>& text);
    void Parse(const wchar_t* text, i32 length);

    XmlNode* GetRoot() const { return m_pRoot; }
    // The path's first element must be the root's name: nothing after it gives the root,
    // the rest is resolved below the root. Null otherwise.
    XmlNode* FindNode(const wchar_t* path) const;

    // Why the last parse gave no tree, or null.
    const char* GetError() const { return m_pszError; }

    // Bytes of the decoding buffer the last Load took (sized to the document, at most 1 MiB).
    i32 GetDecodeBufferBytes() const { return m_decodeBufferBytes; }

private:
    void Clear();

    CString<wchar_t> m_text;  // working copy while parsing, empty afterwards
    XmlArena m_arena;         // the whole tree
    XmlNode* m_pRoot;
    const char* m_pszError;
    char m_errorText[64];
    i32 m_decodeBufferBytes;
};
