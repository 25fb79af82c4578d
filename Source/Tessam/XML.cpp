// XML nodes in their arena: attributes, values with entity decoding, and path look-ups.
#include "Tessam/XML.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// The stored length lets the decoder compare with wmemcmp without scanning the entity text.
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

// Stops at the terminator as well, so a path ending in separators leaves p on the terminator.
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

// The lengths are compared first, so "item" does not match "items" and the compare never reads
// past either name.
inline bool NameEquals(const wchar_t* name, i32 nameLength, const wchar_t* p, i32 length) {
    return nameLength == length && std::wmemcmp(name, p, static_cast<size_t>(length)) == 0;
}

// The first element of a path separated by '/' or '\', and the path after it.
struct PathStep {
    const wchar_t* name;
    i32 length;
    const wchar_t* rest;

    // Example: "/a//b/c" gives name "a", length 1, rest "b/c". An empty or separators-only path
    // gives length 0, with rest at the terminator, so IsLast is true and only children with empty
    // names match.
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
    // The caller limits count to 5, so five characters and the terminator fit in 8.
    wchar_t text[8];
    for (i32 i = 0; i < count; ++i)
        text[i] = digits[i];
    text[count] = 0;
    long long value;
    // A leading x or X means hex. Both parses stop at the first character that is not a digit, so
    // "&#12a;" gives 12 and "&#x;" gives 0.
    if (text[0] == L'x' || text[0] == L'X')
        value = static_cast<long long>(std::wcstoul(text + 1, nullptr, 16));
    else
        value = std::wcstol(text, nullptr, 10);
    // A negative or out-of-range value becomes character 0; the reference is still consumed.
    if (value < 0 || value > 0x10FFFF)
        return 0;
    return static_cast<wchar_t>(value);
}

}  // namespace

i32 XmlDecodeEntities(const wchar_t* text, i32 length, wchar_t* out) {
    if (!text || length <= 0)
        return 0;
    // Without any '&' the text is copied in one step.
    const wchar_t* amp = std::wmemchr(text, L'&', static_cast<size_t>(length));
    if (!amp) {
        std::wmemcpy(out, text, static_cast<size_t>(length));
        return length;
    }
    wchar_t* o = out;
    // Plain characters are not copied one by one: each stretch from run up to a reference is
    // copied just before that reference's character is written.
    i32 run = 0;  // start of the characters not yet copied
    for (i32 i = static_cast<i32>(amp - text); i < length; ++i) {
        if (text[i] != L'&')
            continue;
        const i32 rest = length - i;
        bool named = false;
        for (const NamedEntity& e : kNamedEntities) {
            // The rest >= e.length test keeps the compare inside the text.
            if (rest >= e.length && std::wmemcmp(text + i, e.text, static_cast<size_t>(e.length)) == 0) {
                std::wmemcpy(o, text + run, static_cast<size_t>(i - run));
                o += i - run;
                *o++ = e.character;
                // i is left on the entity's last character, so the loop's ++i steps past it.
                i += e.length - 1;
                run = i + 1;
                named = true;
                break;
            }
        }
        // An '&' that starts no named entity and is not followed by '#' is left in the run and
        // copied as written.
        if (named || rest < 2 || text[i + 1] != L'#')
            continue;
        // "&#" then 1 to 5 characters and ';'. Anything else stays as written.
        i32 semicolon = -1;
        // Looks for ';' no further than i + 7, so 1 to 5 characters can lie between "&#" and ';'.
        for (i32 k = i + 2; k < length && k <= i + 7; ++k) {
            if (text[k] == L';') {
                semicolon = k;
                break;
            }
        }
        // This covers no ';' found (-1) and "&#;" (';' at i + 2); both stay as written.
        if (semicolon < i + 3) {
            ++i;  // "&#" is copied; go on after it
            continue;
        }
        std::wmemcpy(o, text + run, static_cast<size_t>(i - run));
        o += i - run;
        *o++ = NumericReference(text + i + 2, semicolon - i - 2);
        i = semicolon;
        run = i + 1;
    }
    // Copies the tail after the last reference, or everything after the last decoded one.
    std::wmemcpy(o, text + run, static_cast<size_t>(length - run));
    o += length - run;
    return static_cast<i32>(o - out);
}

void XmlDecodeEntities(const wchar_t* text, i32 length, CString<wchar_t>& out) {
    if (!text || length <= 0)
        return;
    const i32 at = out.GetLength();
    // Grows by the undecoded length first, which is enough because decoding never lengthens text,
    // then shrinks to what was written. Example: "a&amp;b" takes 7 and ends at 3.
    out.SetLength(at + length);
    out.SetLength(at + XmlDecodeEntities(text, length, out.GetBuffer() + at));
}

XmlNode::XmlNode(XmlArena* arena, XmlNode* parent, const wchar_t* name, i32 nameLength)
    : m_pArena(arena),
      m_pOwnArena(nullptr),
      m_pParent(parent),
      m_name(nullptr),
      m_value(nullptr),
      m_attributes(nullptr),
      m_children(nullptr),
      m_nameLength(0),
      m_valueLength(0),
      m_valueCapacity(0),
      m_attributeCount(0),
      m_attributeCapacity(0),
      m_childCount(0),
      m_childCapacity(0) {
    // A null name or a non-positive length gives an empty name, which is still a terminated copy
    // in the arena.
    m_nameLength = name && nameLength > 0 ? nameLength : 0;
    m_name = CopyText(name, m_nameLength);
    if (!parent)
        return;
    // The child table doubles, 4, 8, 16 and so on. The old table is left in the arena and only the
    // pointer moves.
    if (parent->m_childCount == parent->m_childCapacity) {
        const i32 capacity = parent->m_childCapacity ? parent->m_childCapacity * 2 : 4;
        XmlNode** children = arena->AllocateArray<XmlNode*>(capacity);
        if (parent->m_childCount)
            std::memcpy(children, parent->m_children,
                        sizeof(XmlNode*) * static_cast<size_t>(parent->m_childCount));
        parent->m_children = children;
        parent->m_childCapacity = capacity;
    }
    // The node registers itself during construction, so it is already its parent's last child when
    // Create returns.
    parent->m_children[parent->m_childCount++] = this;
}

XmlNode::XmlNode(const wchar_t* name)
    : XmlNode(new XmlArena, nullptr, name, name ? static_cast<i32>(std::wcslen(name)) : 0) {
    // Set after the delegated constructor has run, so only this constructor's node deletes its
    // arena in the destructor.
    m_pOwnArena = m_pArena;
}

// Nodes in an arena are never destroyed one by one: only a standalone node has anything to free.
XmlNode::~XmlNode() {
    delete m_pOwnArena;
}

XmlNode* XmlNode::Create(XmlArena* arena, XmlNode* parent, const wchar_t* name, i32 nameLength) {
    // Constructed in place in arena memory. Such nodes are never destroyed one by one, which is
    // harmless because their m_pOwnArena is null.
    return new (arena->Allocate(sizeof(XmlNode), alignof(XmlNode))) XmlNode(arena, parent, name, nameLength);
}

XmlNode* XmlNode::AddChild(const wchar_t* name) {
    return AddChild(name, name ? static_cast<i32>(std::wcslen(name)) : 0);
}

XmlNode* XmlNode::AddChild(const wchar_t* name, i32 nameLength) {
    return Create(m_pArena, this, name, nameLength);
}

const wchar_t* XmlNode::CopyText(const wchar_t* text, i32 length) {
    // One extra character for the terminator: a length of 0 gives L"", never null.
    wchar_t* copy = m_pArena->AllocateArray<wchar_t>(length + 1);
    if (length > 0)
        std::wmemcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

void XmlNode::SetValue(const wchar_t* text) {
    // Keeps the buffer and its capacity, and terminates it first so that a null or empty text
    // still leaves an empty value.
    m_valueLength = 0;
    if (m_value)
        m_value[0] = 0;
    AppendValue(text);
}

void XmlNode::AppendValue(const wchar_t* text) {
    if (!text)
        return;
    AppendValue(text, static_cast<i32>(std::wcslen(text)));
}

void XmlNode::AppendValue(const wchar_t* text, i32 length) {
    if (!text || length <= 0)
        return;
    // Grows to at least double, with room for the terminator. Example: capacity 0 plus 5
    // characters gives 6; adding 3 more needs 9 and gives 12.
    if (m_valueLength + length + 1 > m_valueCapacity) {
        i32 capacity = m_valueCapacity * 2;
        if (capacity < m_valueLength + length + 1)
            capacity = m_valueLength + length + 1;
        wchar_t* value = m_pArena->AllocateArray<wchar_t>(capacity);
        if (m_valueLength)
            std::wmemcpy(value, m_value, static_cast<size_t>(m_valueLength));
        m_value = value;
        m_valueCapacity = capacity;
    }
    // Each call decodes its own piece, so an entity split across two appends ("&am", then "p;")
    // stays as written.
    m_valueLength += XmlDecodeEntities(text, length, m_value + m_valueLength);
    m_value[m_valueLength] = 0;
}

void XmlNode::AddAttribute(const wchar_t* name, const wchar_t* value) {
    AddAttribute(name, name ? static_cast<i32>(std::wcslen(name)) : 0, value,
                 value ? static_cast<i32>(std::wcslen(value)) : 0);
}

void XmlNode::ReserveAttributes(i32 n) {
    if (n <= m_attributeCapacity)
        return;
    // The old table stays in the arena; only the counted entries are copied.
    XmlAttribute* attributes = m_pArena->AllocateArray<XmlAttribute>(n);
    if (m_attributeCount)
        std::memcpy(attributes, m_attributes, sizeof(XmlAttribute) * static_cast<size_t>(m_attributeCount));
    m_attributes = attributes;
    m_attributeCapacity = n;
}

void XmlNode::AddAttribute(const wchar_t* name, i32 nameLength, const wchar_t* value, i32 valueLength) {
    if (m_attributeCount == m_attributeCapacity)
        ReserveAttributes(m_attributeCapacity ? m_attributeCapacity * 2 : 4);
    XmlAttribute& attribute = m_attributes[m_attributeCount++];
    attribute.nameLength = name && nameLength > 0 ? nameLength : 0;
    attribute.name = CopyText(name, attribute.nameLength);
    valueLength = value && valueLength > 0 ? valueLength : 0;
    // valueLength + 1 is enough because decoding never lengthens text.
    wchar_t* decoded = m_pArena->AllocateArray<wchar_t>(valueLength + 1);
    attribute.valueLength = XmlDecodeEntities(value, valueLength, decoded);
    decoded[attribute.valueLength] = 0;
    attribute.value = decoded;
}

const wchar_t* XmlNode::GetAttributeName(i32 i) const {
    if (i < 0 || i >= m_attributeCount)
        return nullptr;
    return m_attributes[i].name;
}

const wchar_t* XmlNode::GetAttributeValue(i32 i) const {
    if (i < 0 || i >= m_attributeCount)
        return nullptr;
    return m_attributes[i].value;
}

const wchar_t* XmlNode::GetAttribute(const wchar_t* name) const {
    if (!name)
        return nullptr;
    const i32 length = static_cast<i32>(std::wcslen(name));
    // A linear scan: the first match wins, so later duplicates are never returned.
    for (i32 i = 0; i < m_attributeCount; ++i)
        if (NameEquals(m_attributes[i].name, m_attributes[i].nameLength, name, length))
            return m_attributes[i].value;
    return nullptr;
}

XmlNode* XmlNode::GetChild(i32 i) const {
    if (i < 0 || i >= m_childCount)
        return nullptr;
    return m_children[i];
}

XmlNode* XmlNode::FindChild(const wchar_t* path) const {
    if (!path)
        return nullptr;
    const PathStep step(path);
    for (i32 i = 0; i < m_childCount; ++i) {
        XmlNode* child = m_children[i];
        // When a matching child cannot resolve the rest, the next child with the same name is
        // tried. For "a/b", an "a" with no "b" is passed over.
        if (!NameEquals(child->m_name, child->m_nameLength, step.name, step.length))
            continue;
        if (step.IsLast())
            return child;
        if (XmlNode* found = child->FindChild(step.rest))
            return found;
    }
    return nullptr;
}

void XmlNode::FindChildren(const wchar_t* path, Array<XmlNode*>& out) const {
    // out is emptied even for a null path.
    out.RemoveAll();
    if (path)
        CollectChildren(path, out);
}

void XmlNode::CollectChildren(const wchar_t* path, Array<XmlNode*>& out) const {
    const PathStep step(path);
    for (i32 i = 0; i < m_childCount; ++i) {
        XmlNode* child = m_children[i];
        // Follows every matching child, so "a/b" with two "a" children, each holding one "b",
        // collects both.
        if (!NameEquals(child->m_name, child->m_nameLength, step.name, step.length))
            continue;
        if (step.IsLast())
            out.Add(child);
        else
            child->CollectChildren(step.rest, out);
    }
}

void XmlNode::TrimValue() {
    if (!m_value)
        return;
    i32 start = 0;
    while (start < m_valueLength && IsTrimSpace(m_value[start]))
        ++start;
    i32 end = m_valueLength;
    // end never passes start, so an all-whitespace value ends with length 0.
    while (end > start && IsTrimSpace(m_value[end - 1]))
        --end;
    // Trims by moving the pointer instead of copying. The capacity drops by the same amount so
    // that it still counts from m_value, and the terminator lands inside the old buffer.
    m_value += start;
    m_valueCapacity -= start;
    m_valueLength = end - start;
    m_value[m_valueLength] = 0;
}
