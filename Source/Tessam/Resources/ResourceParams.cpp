// One entry of a resource script (implementation).
#include "Tessam/Resources/ResourceParams.h"

ResourceParams::ResourceParams(const ResourceParams& other) : m_name(other.m_name), m_type(other.m_type) {
    for (i32 i = 0; i < other.GetCount(); ++i)
        AddParam(other.m_keys[i], other.m_values[i]);
}

ResourceParams& ResourceParams::operator=(const ResourceParams& other) {
    if (this == &other)
        return *this;
    Clear();
    m_name = other.m_name;
    m_type = other.m_type;
    for (i32 i = 0; i < other.GetCount(); ++i)
        AddParam(other.m_keys[i], other.m_values[i]);
    return *this;
}

void ResourceParams::AddParam(const CString<wchar_t>& key, const CString<wchar_t>& value) {
    if (key == L"name")
        m_name = value;
    else if (key == L"type")
        m_type = value;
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
    m_keys.RemoveAll();
    m_values.RemoveAll();
}
