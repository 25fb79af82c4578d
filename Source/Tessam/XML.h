// The engine's small XML reader: resource scripts, settings, the text table, text-box and
// font descriptions and Collada models.
//
// XmlDocument decodes a whole stream into wide text (UnicodeEncoder) and parses it into a tree
// of XmlNode elements with attributes and text; nodes are found by paths of element names
// separated by '/' or '\'. It is forgiving: malformed markup gives a best-effort tree. It knows
// comments (nested ones too), a leading declaration, the five named entities and numeric
// references, and quoting with " or '. No DTD, namespaces, CDATA or processing instructions.
// Elements nested deeper than XML_MAX_DEPTH are refused: the document then has no root and
// GetError says why. A stream that is not well-formed UTF-8 (or holds a zero character) is
// refused the same way, with the byte offset of the first bad byte.
// Depends on: CString, Array, ArrayFixed, streams, Unicode.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"

class IIOStream;

enum { XML_MAX_DEPTH = 256 };

struct XmlAttribute {
    CString<wchar_t> name;
    CString<wchar_t> value;  // entities decoded
};

class XmlNode {
public:
    // Appends itself to the parent's children when a parent is given.
    XmlNode(XmlNode* parent, const wchar_t* name);
    XmlNode(XmlNode* parent, const wchar_t* name, i32 nameLength);
    ~XmlNode();

    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    const wchar_t* GetName() const { return m_name.GetBuffer(); }
    const wchar_t* GetValue() const { return m_value.GetBuffer(); }
    const CString<wchar_t>& GetNameString() const { return m_name; }
    const CString<wchar_t>& GetValueString() const { return m_value; }

    // Entities are decoded, once.
    void SetValue(const wchar_t* text);
    void AppendValue(const wchar_t* text);
    void AppendValue(const wchar_t* text, i32 length);
    // Appended even when the name is already there (lookups find the first).
    void AddAttribute(const wchar_t* name, const wchar_t* value);
    void AddAttribute(const wchar_t* name, i32 nameLength, const wchar_t* value, i32 valueLength);

    // Room for n attributes in one step (the parser knows how many a tag has).
    void ReserveAttributes(i32 n) { m_attributes.Reserve(n); }

    i32 GetAttributeCount() const { return m_attributes.GetCount(); }
    const wchar_t* GetAttributeName(i32 i) const;
    const wchar_t* GetAttributeValue(i32 i) const;
    // The first attribute with exactly this name (case-sensitive), or null.
    const wchar_t* GetAttribute(const wchar_t* name) const;

    i32 GetChildCount() const { return m_children.GetCount(); }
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
    void CollectChildren(const wchar_t* path, Array<XmlNode*>& out) const;

    CString<wchar_t> m_name;
    CString<wchar_t> m_value;
    ArrayFixed<XmlAttribute> m_attributes;
    Array<XmlNode*> m_children;  // owned, document order
    XmlNode* m_pParent;
};

// Appends text with the entities decoded (single pass: the output is not decoded again).
void XmlDecodeEntities(const wchar_t* text, i32 length, CString<wchar_t>& out);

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

private:
    void Clear();

    CString<wchar_t> m_text;  // working copy while parsing, empty afterwards
    XmlNode* m_pRoot;
    const char* m_pszError;
    char m_errorText[64];
};
