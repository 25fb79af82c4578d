// A resource script (implementation).
#include "Tessam/Resources/ResourceScript.h"

#include "Tessam/XML.h"

namespace {

constexpr i32 kIndexBuckets = 256;

// Lower-cases a copy. m_index uses this key form for every lookup and insert, so "Icon" and "ICON"
// name one entry.
CString<wchar_t> Lowered(const wchar_t* text) {
    CString<wchar_t> out(text);
    out.ToLower();
    return out;
}

}  // namespace

ResourceScript::ResourceScript() : m_index(kIndexBuckets), m_depth(0) {}

ResourceScript::ResourceScript(const ResourceScript& other) : m_index(kIndexBuckets), m_depth(0) {
    CopyFrom(other);
}

ResourceScript& ResourceScript::operator=(const ResourceScript& other) {
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

ResourceScript::~ResourceScript() {}

void ResourceScript::CopyFrom(const ResourceScript& other) {
    // Re-adds other's entries head to tail through Add. This keeps other's order while the index
    // is rebuilt with this script's own node numbers; m_visited and m_depth are not copied.
    for (i32 i = other.m_entries.GetHead(); i != -1; i = other.m_entries.Next(i))
        Add(other.m_entries[i]);
}

void ResourceScript::Clear() {
    // Both are emptied together because m_index holds node numbers of m_entries, which would point
    // at nothing once the list is emptied.
    m_entries.RemoveAll();
    m_index.RemoveAll();
}

ResourceParams& ResourceScript::EntryFor(const CString<wchar_t>& name) {
    CString<wchar_t> key = Lowered(name.c_str());
    i32 h = m_index.Find(key);
    if (h != -1)
        return m_entries[m_index.Get(h)];
    // A new name gets an empty entry appended at the tail, so an entry keeps the position of the
    // first time its name was seen, however often it is replaced later.
    i32 node = m_entries.AddTail(ResourceParams());
    m_index.Insert(key, node);
    return m_entries[node];
}

ResourceParams& ResourceScript::Add(const ResourceParams& params) {
    ResourceParams copy(params);  // params may be one of our own entries
    // Placed by the copy's name: adding "Foo" then "FOO" leaves one entry at the first one's
    // place, holding the second's attributes, with GetName giving "FOO".
    ResourceParams& entry = EntryFor(copy.GetName());
    entry = copy;
    return entry;
}

const ResourceParams* ResourceScript::Find(const wchar_t* name) const {
    i32 h = m_index.Find(Lowered(name));
    return h == -1 ? nullptr : &m_entries[m_index.Get(h)];
}

void ResourceScript::Parse(XmlNode* node) {
    if (!node)
        return;
    // Only the outermost call clears the record; calls from FollowGroup run with m_depth above 0
    // and share it.
    if (m_depth == 0)
        m_visited.RemoveAll();
    // Every node is read once per outermost Parse: a group reached twice, or one that leads
    // back to a node being read, adds nothing more.
    if (m_visited.Find(node) != -1 || m_depth >= MaxGroupDepth)
        return;
    m_visited.Add(node);
    ++m_depth;
    // A childless node is read as an item itself; otherwise only direct children are read, and
    // deeper nodes only through a group's path.
    if (node->GetChildCount() == 0) {
        ReadItem(node);
    } else {
        for (i32 i = 0; i < node->GetChildCount(); ++i)
            ReadItem(node->GetChild(i));
    }
    --m_depth;
}

void ResourceScript::ReadItem(XmlNode* item) {
    // The element name must be exactly "Resource"; the type is compared lower-cased, so "Group"
    // also leads to FollowGroup.
    if (!item || CString<wchar_t>(item->GetName()) != L"Resource")
        return;
    const wchar_t* type = item->GetAttribute(L"type");
    if (Lowered(type ? type : L"") == L"group") {
        FollowGroup(item);
        return;
    }
    const wchar_t* name = item->GetAttribute(L"name");
    // A missing name files under the empty name, so all unnamed resources share one entry.
    ResourceParams& entry = EntryFor(CString<wchar_t>(name ? name : L""));
    // Cleared first so a re-read name keeps its place but none of the earlier element's
    // attributes.
    entry.Clear();
    for (i32 a = 0; a < item->GetAttributeCount(); ++a)
        entry.AddParam(item->GetAttributeName(a), item->GetAttributeValue(a));
}

void ResourceScript::FollowGroup(XmlNode* item) {
    XmlNode* root = item;
    // Paths are resolved from the document's root, wherever the group element sits.
    while (root->GetParent())
        root = root->GetParent();
    const wchar_t* path = item->GetAttribute(L"path");
    if (!path)
        path = L"";
    // The path names the root first: its name and one separator are dropped unread.
    size_t skip = std::wcslen(root->GetName()) + 1;
    size_t length = std::wcslen(path);
    // Clamped so a path shorter than the root's name plus separator yields the empty string rather
    // than a pointer past its end.
    if (skip > length)
        skip = length;
    // With root "Root" and path "Root/Textures", skip is 5 and FindChild gets "Textures"; a found
    // node goes through Parse and so through its visited and depth checks.
    XmlNode* found = root->FindChild(path + skip);
    if (found)
        Parse(found);
}
