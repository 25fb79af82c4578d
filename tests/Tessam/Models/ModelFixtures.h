// Shared model fixtures: a unit cube and a two-bone skinned strip, in OBJ text, and helpers
// to read a model back from bytes.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Graphics/Models/Model.h"

extern const wchar_t* const kCubeObj;
extern const wchar_t* const kStripObj;

// Loads a binary model file held in memory; returns LoadBinary's result.
u32 LoadFromBytes(Model& model, const Array<u8>& bytes);
u32 LoadFromBytes(Model& model, const u8* data, i32 size);

// Triangles of a model as (position, uv, normal) per corner, posed, in triangle order.
struct CornerData {
    Vector3 position;
    f32 u, v;
    Vector3 normal;
};
Array<CornerData> FlattenTriangles(const Model& model);
