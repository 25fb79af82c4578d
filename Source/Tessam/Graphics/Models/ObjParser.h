// ObjParser: reads a Wavefront OBJ text into a Model. Positions, normals, texture coordinates
// and polygonal faces; object and group names are read past, everything else ignored.
// The y axis is mirrored (positions and normals alike) and v flipped to 1 - v.
#pragma once

#include "Tessam/CString.h"

class Model;

class ObjParser {
public:
    virtual ~ObjParser() {}

    // Fills out and poses it. Returns false, leaving out empty, when a face names an index
    // that is zero, negative (relative indices are not supported) or past its pool; the
    // reason is in GetError.
    bool Parse(const CString<wchar_t>& text, Model* out);

    const CString<char>& GetError() const { return m_error; }

private:
    CString<char> m_error;
};
