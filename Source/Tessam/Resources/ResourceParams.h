// One entry of a resource script: every attribute as a key and value pair in the order
// written, with "name" and "type" also kept apart. Depends on: CString, ArrayFixed.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"

class ResourceParams {
public:
    ResourceParams() {}
    ResourceParams(const ResourceParams& other);
    ResourceParams& operator=(const ResourceParams& other);

    // The first "name" and "type" (exactly, case-sensitive) also set the entry's name and type.
    // A key added twice is stored twice; lookups find the first.
    void AddParam(const CString<wchar_t>& key, const CString<wchar_t>& value);
    // The first value of exactly that key, or an empty string.
    CString<wchar_t> GetValue(const CString<wchar_t>& key) const;
    // Like GetValue, narrowed; empty when absent.
    CString<char> GetNarrowValue(const CString<wchar_t>& key) const;
    void Clear();

    const CString<wchar_t>& GetName() const { return m_name; }
    const CString<wchar_t>& GetType() const { return m_type; }
    i32 GetCount() const { return m_keys.GetCount(); }
    const CString<wchar_t>& GetKey(i32 i) const { return m_keys[i]; }
    const CString<wchar_t>& GetValueAt(i32 i) const { return m_values[i]; }

private:
    CString<wchar_t> m_name;
    CString<wchar_t> m_type;
    ArrayFixed<CString<wchar_t>> m_keys;
    ArrayFixed<CString<wchar_t>> m_values;
    bool m_named = false;  // a "name" was added (m_name is its value)
    bool m_typed = false;  // a "type" was added
};
