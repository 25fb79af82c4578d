// Writes a Model as a binary model file ("qem") (implementation).
#include "ModelBinaryWriter.h"

#include "Tessam/Graphics/Models/Model.h"

#include <cstring>

namespace {

// Copies the bytes in memory order, so multi-byte values take the host's byte order rather than a
// fixed one.
void Put(Array<u8>& out, const void* data, u32 bytes) {
    const u8* p = static_cast<const u8*>(data);
    for (u32 i = 0; i < bytes; ++i)
        out.Add(p[i]);
}

void PutU32(Array<u8>& out, u32 v) {
    Put(out, &v, 4);
}

// The prefix counts wchar_t units. Each unit is then cut to 16 bits, so any higher bits are
// dropped.
void PutName(Array<u8>& out, const CString<wchar_t>& name) {
    PutU32(out, static_cast<u32>(name.GetLength()));
    for (i32 i = 0; i < name.GetLength(); ++i) {
        u16 unit = static_cast<u16>(name[i]);
        Put(out, &unit, 2);
    }
}

// Writes the element count, then the list's storage as raw bytes. Each element must occupy exactly
// recordSize contiguous bytes, or the output shifts out of step.
template <typename T>
void PutList(Array<u8>& out, const Array<T>& list, u32 recordSize) {
    PutU32(out, static_cast<u32>(list.GetCount()));
    Put(out, list.GetData(), static_cast<u32>(list.GetCount()) * recordSize);
}

}  // namespace

// LoadBinary depends on this order of sections, so any reordering or resizing must change both
// sides.
void WriteModelBinary(const Model& model, Array<u8>& out) {
    PutName(out, model.GetName());
    Put(out, &model.GetTransform(), 64);
    PutList(out, model.Positions(), 12);
    PutList(out, model.Normals(), 12);
    PutList(out, model.TexCoords(), 8);
    PutList(out, model.Colors(), 4);
    PutU32(out, static_cast<u32>(model.Bones().GetCount()));
    for (const ModelBone& bone : model.Bones()) {
        PutName(out, bone.name);
        Put(out, &bone.bindMatrix, 64);
        Put(out, &bone.localMatrix, 64);
        Put(out, &bone.parent, 4);
        PutU32(out, static_cast<u32>(bone.keys.GetCount()));
        for (const BoneKey& key : bone.keys) {
            Put(out, &key.transform, 64);
            Put(out, &key.value, 4);
        }
    }
    PutList(out, model.WeightValues(), 4);
    PutU32(out, static_cast<u32>(model.Weights().GetCount()));
    // Each vertex-weight entry is a fixed 36 bytes: a 4-byte count, then 16 bytes for bone and 16
    // for weight.
    for (const VertexWeights& w : model.Weights()) {
        Put(out, &w.count, 4);
        Put(out, w.bone, 16);
        Put(out, w.weight, 16);
    }
    PutList(out, model.Corners(), 16);
    PutList(out, model.CornerVertices(), 4);
    PutList(out, model.Vertices(), 8);
    PutList(out, model.PosedPositions(), 12);
    PutList(out, model.PosedNormals(), 12);
    // Triangles are written field by field, 24 bytes each: 12 bytes of face normal and 12 of
    // corner.
    PutU32(out, static_cast<u32>(model.Triangles().GetCount()));
    for (const ModelTriangle& t : model.Triangles()) {
        Put(out, t.faceNormal, 12);
        Put(out, t.corner, 12);
    }
}
