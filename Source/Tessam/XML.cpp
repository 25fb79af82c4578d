// XML nodes: attributes, values with entity decoding, and path look-ups.
#include "Tessam/XML.h"

#include <cwchar>

namespace {

struct NamedEntity {
    const wchar_t* text;
    i32 length;
    wchar_t character;
};

// Tested in this order.
const NamedEntity kNamedEntities[] = {
    {L"&gt;", 4, L'>'}, {L"&lt;", 4, L'<'}, {L"&amp;", 5, L'&'}, {L"&apos;", 6, L'\''}, {L"&quot;", 6, L'"'},
};

inline bool IsPathSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

inline const wchar_t* SkipSeparators(const wchar_t* p) {
    while (*p && IsPathSeparator(*p))
        ++p;
    return p;
}

inline const wchar_t* ElementEnd(const wchar_t* p) {
    while (*p && !IsPathSeparator(*p))
        ++p;
    return p;
}

inline bool NameEquals(const CString<wchar_t>& name, const wchar_t* p, i32 length) {
    return name.GetLength() == length && std::wmemcmp(name.GetBuffer(), p, static_cast<size_t>(length)) == 0;
}

// The first element of a path separated by '/' or '\', and the path after it.
struct PathStep {
    const wchar_t* name;
    i32 length;
    const wchar_t* rest;

    explicit PathStep(const wchar_t* path) {
        name = SkipSeparators(path);
        const wchar_t* end = ElementEnd(name);
        length = static_cast<i32>(end - name);
        rest = SkipSeparators(end);
    }
    bool IsLast() const { return *rest == 0; }
};

// The character of a numeric reference: digits are the 1 to 5 characters between "&#" and ';'.
wchar_t NumericReference(const wchar_t* digits, i32 count) {
    wchar_t text[8];
    for (i32 i = 0; i < count; ++i)
        text[i] = digits[i];
    text[count] = 0;
    long long value;
    if (text[0] == L'x' || text[0] == L'X')
        value = static_cast<long long>(std::wcstoul(text + 1, nullptr, 16));
    else
        value = std::wcstol(text, nullptr, 10);
    if (value < 0 || value > 0x10FFFF)
        return 0;
    return static_cast<wchar_t>(value);
}

}  // namespace

void XmlDecodeEntities(const wchar_t* text, i32 length, CString<wchar_t>& out) {
    if (!text || length <= 0)
        return;
    out.Reserve(out.GetLength() + length + 1);
    i32 run = 0;  // start of the characters not yet copied
    for (i32 i = 0; i < length; ++i) {
        if (text[i] != L'&')
            continue;
        const i32 rest = length - i;
        bool named = false;
        for (const NamedEntity& e : kNamedEntities) {
            if (rest >= e.length && std::wmemcmp(text + i, e.text, static_cast<size_t>(e.length)) == 0) {
                out.AppendN(text + run, i - run);
                out.AppendChar(e.character);
                i += e.length - 1;
                run = i + 1;
                named = true;
                break;
            }
        }
        if (named || rest < 2 || text[i + 1] != L'#')
            continue;
        // "&#" then 1 to 5 characters and ';'. Anything else stays as written.
        i32 semicolon = -1;
        for (i32 k = i + 2; k < length && k <= i + 7; ++k) {
            if (text[k] == L';') {
                semicolon = k;
                break;
            }
        }
        if (semicolon < i + 3) {
            ++i;  // "&#" is copied; go on after it
            continue;
        }
        out.AppendN(text + run, i - run);
        out.AppendChar(NumericReference(text + i + 2, semicolon - i - 2));
        i = semicolon;
        run = i + 1;
    }
    out.AppendN(text + run, length - run);
}

XmlNode::XmlNode(XmlNode* parent, const wchar_t* name) : m_name(name), m_pParent(parent) {
    if (parent)
        parent->m_children.Add(this);
}

XmlNode::XmlNode(XmlNode* parent, const wchar_t* name, i32 nameLength) : m_pParent(parent) {
    m_name.Assign(name, nameLength);
    if (parent)
        parent->m_children.Add(this);
}

XmlNode::~XmlNode() {
    for (i32 i = 0; i < m_children.GetCount(); ++i)
        delete m_children[i];
    m_children.Clear();
}

void XmlNode::SetValue(const wchar_t* text) {
    m_value.Clear();
    AppendValue(text);
}

void XmlNode::AppendValue(const wchar_t* text) {
    if (!text)
        return;
    XmlDecodeEntities(text, static_cast<i32>(std::wcslen(text)), m_value);
}

void XmlNode::AppendValue(const wchar_t* text, i32 length) {
    XmlDecodeEntities(text, length, m_value);
}

void XmlNode::AddAttribute(const wchar_t* name, const wchar_t* value) {
    AddAttribute(name, name ? static_cast<i32>(std::wcslen(name)) : 0, value,
                 value ? static_cast<i32>(std::wcslen(value)) : 0);
}

void XmlNode::AddAttribute(const wchar_t* name, i32 nameLength, const wchar_t* value, i32 valueLength) {
    XmlAttribute& attribute = m_attributes.AddDefault();
    attribute.name.Assign(name, nameLength);
    XmlDecodeEntities(value, valueLength, attribute.value);
}

const wchar_t* XmlNode::GetAttributeName(i32 i) const {
    if (i < 0 || i >= m_attributes.GetCount())
        return nullptr;
    return m_attributes[i].name.GetBuffer();
}

const wchar_t* XmlNode::GetAttributeValue(i32 i) const {
    if (i < 0 || i >= m_attributes.GetCount())
        return nullptr;
    return m_attributes[i].value.GetBuffer();
}

const wchar_t* XmlNode::GetAttribute(const wchar_t* name) const {
    if (!name)
        return nullptr;
    const i32 length = static_cast<i32>(std::wcslen(name));
    for (i32 i = 0; i < m_attributes.GetCount(); ++i)
        if (NameEquals(m_attributes[i].name, name, length))
            return m_attributes[i].value.GetBuffer();
    return nullptr;
}

XmlNode* XmlNode::GetChild(i32 i) const {
    if (i < 0 || i >= m_children.GetCount())
        return nullptr;
    return m_children[i];
}

XmlNode* XmlNode::FindChild(const wchar_t* path) const {
    if (!path)
        return nullptr;
    const PathStep step(path);
    for (i32 i = 0; i < m_children.GetCount(); ++i) {
        XmlNode* child = m_children[i];
        if (!NameEquals(child->m_name, step.name, step.length))
            continue;
        if (step.IsLast())
            return child;
        if (XmlNode* found = child->FindChild(step.rest))
            return found;
    }
    return nullptr;
}

void XmlNode::FindChildren(const wchar_t* path, Array<XmlNode*>& out) const {
    out.RemoveAll();
    if (path)
        CollectChildren(path, out);
}

void XmlNode::CollectChildren(const wchar_t* path, Array<XmlNode*>& out) const {
    const PathStep step(path);
    for (i32 i = 0; i < m_children.GetCount(); ++i) {
        XmlNode* child = m_children[i];
        if (!NameEquals(child->m_name, step.name, step.length))
            continue;
        if (step.IsLast())
            out.Add(child);
        else
            child->CollectChildren(step.rest, out);
    }
}

void XmlNode::TrimValue() {
    m_value.TrimRight();
    m_value.TrimLeft();
}
