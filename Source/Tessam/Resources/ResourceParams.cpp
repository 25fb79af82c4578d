// One entry of a resource script (implementation).
#include "Tessam/Resources/ResourceParams.h"

ResourceParams::ResourceParams(const ResourceParams& other) {
    for (i32 i = 0; i < other.GetCount(); ++i)
        AddParam(other.m_keys[i], other.m_values[i]);
}

ResourceParams& ResourceParams::operator=(const ResourceParams& other) {
    if (this == &other)
        return *this;
    Clear();
    for (i32 i = 0; i < other.GetCount(); ++i)
        AddParam(other.m_keys[i], other.m_values[i]);
    return *this;
}

void ResourceParams::AddParam(const CString<wchar_t>& key, const CString<wchar_t>& value) {
    // The first of each, as GetValue and the XML reader find it: the script files the entry
    // under that name, and a copy must file it under the same one.
    if (key == L"name" && !m_named) {
        m_name = value;
        m_named = true;
    } else if (key == L"type" && !m_typed) {
        m_type = value;
        m_typed = true;
    }
    m_keys.Add(key);
    m_values.Add(value);
}

CString<wchar_t> ResourceParams::GetValue(const CString<wchar_t>& key) const {
    for (i32 i = 0; i < m_keys.GetCount(); ++i)
        if (m_keys[i] == key)
            return m_values[i];
    return CString<wchar_t>();
}

CString<char> ResourceParams::GetNarrowValue(const CString<wchar_t>& key) const {
    CString<char> out;
    ToNarrowString(GetValue(key), out);
    return out;
}

void ResourceParams::Clear() {
    m_name.Clear();
    m_type.Clear();
    m_named = m_typed = false;
    m_keys.RemoveAll();
    m_values.RemoveAll();
}
