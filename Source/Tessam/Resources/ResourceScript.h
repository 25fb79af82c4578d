// A resource script: the ordered entries one load task makes, read from "Resource" elements
// of an XML tree. Entries merge by lower-cased name (an entry keeps the place of the first
// element with its name and the attributes of the last); "group" elements pull in the
// "Resource" elements of another node of the same document, each node read once per Parse.
// Depends on: LinkedList, HashMap, CString, the XML reader, ResourceParams.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/HashMap.h"
#include "Tessam/LinkedList.h"
#include "Tessam/Resources/ResourceParams.h"

class XmlNode;

class ResourceScript {
public:
    // Groups nested deeper than this are not followed (each one costs stack).
    enum { MaxGroupDepth = 512 };

    ResourceScript();
    ResourceScript(const ResourceScript& other);
    ResourceScript& operator=(const ResourceScript& other);
    ~ResourceScript();

    void Clear();
    i32 GetCount() const { return m_entries.GetCount(); }

    // Adds the resources under node (or node itself when it has no children). Main thread only.
    void Parse(XmlNode* node);
    // Adds or replaces (by lower-cased name) one entry, as a "Resource" element would.
    ResourceParams& Add(const ResourceParams& params);

    // The entry with that name, matched without regard to case, or null.
    const ResourceParams* Find(const wchar_t* name) const;

    // Entries in script order: for (i32 i = GetFirst(); i != -1; i = GetNext(i)) Get(i)...
    i32 GetFirst() const { return m_entries.GetHead(); }
    i32 GetNext(i32 index) const { return m_entries.Next(index); }
    const ResourceParams& Get(i32 index) const { return m_entries[index]; }
    ResourceParams& Get(i32 index) { return m_entries[index]; }
    const LinkedList<ResourceParams>& GetEntries() const { return m_entries; }

private:
    ResourceParams& EntryFor(const CString<wchar_t>& name);
    void ReadItem(XmlNode* item);
    void FollowGroup(XmlNode* item);
    void CopyFrom(const ResourceScript& other);

    LinkedList<ResourceParams> m_entries;
    HashMap<CString<wchar_t>, i32> m_index;  // lower-cased name -> entry node
    Array<XmlNode*> m_visited;               // nodes read during the outermost Parse
    i32 m_depth;
};
