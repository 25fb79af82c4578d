// Model (implementation).
#include "Tessam/Graphics/Models/Model.h"

#include "Tessam/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Squared length below which a normal is treated as zero and left unnormalized, so nothing is
// divided by a near-zero length.
const f32 kNormalEpsilon = 2.220446e-16f;

// Mixes each int in turn (xor it in, multiply, fold the high bits down). A final multiply makes
// the low bits, which pick the table slot, depend on every input.
u32 HashInts(const i32* v, int n) {
    u32 h = 0x811C9DC5u;
    for (int i = 0; i < n; ++i) {
        h ^= static_cast<u32>(v[i]);
        h *= 16777619u;
        h ^= h >> 15;
    }
    return h * 0x9E3779B9u;
}

// Hashes all four indices of the corner.
u32 CornerHash(const ModelCorner& c) {
    const i32 v[4] = {c.position, c.texCoord, c.normal, c.color};
    return HashInts(v, 4);
}

// Hashes the position and normal pair, the two fields that vertex lookups compare for equality.
u32 VertexHash(i32 position, i32 normal) {
    const i32 v[2] = {position, normal};
    return HashInts(v, 2);
}

// Open-addressing helpers over Model::LookupTable-like storage.
template <typename Table, typename Eq>
i32 TableFind(const Table& t, u32 hash, Eq eq) {
    // Probes linearly from hash & mask. The size is a power of two (TableInsert only ever makes
    // 64, doubled), so the mask wraps correctly. An empty table finds nothing.
    const i32 size = t.slots.GetCount();
    if (size == 0)
        return -1;
    const u32 mask = static_cast<u32>(size - 1);
    // The loop always ends: TableInsert keeps at least half the slots empty, so a probe meets an
    // empty slot (index < 0) if nothing matches first.
    for (u32 i = hash & mask;; i = (i + 1) & mask) {
        const auto& s = t.slots[static_cast<i32>(i)];
        if (s.index < 0)
            return -1;
        if (s.hash == hash && eq(s.index))
            return s.index;
    }
}

template <typename Table>
void TableInsert(Table& t, u32 hash, i32 index) {
    // Grows when one more entry would fill more than half the slots. For example, 32 used in 64
    // slots gives (33) * 2 = 66 > 64, so the table becomes 128 slots and the old entries are
    // inserted again.
    if ((t.used + 1) * 2 > t.slots.GetCount()) {
        i32 size = t.slots.GetCount() ? t.slots.GetCount() * 2 : 64;
        while ((t.used + 1) * 2 > size)
            size *= 2;
        Table old;
        old.slots = t.slots;
        t.slots.RemoveAll();
        t.slots.Reserve(size);
        for (i32 i = 0; i < size; ++i)
            t.slots.Add({0u, -1});
        // used is reset and counted again by reinserting the old entries. The new size already
        // exceeds twice that count, so these inserts never grow the table again.
        t.used = 0;
        for (i32 i = 0; i < old.slots.GetCount(); ++i)
            if (old.slots[i].index >= 0)
                TableInsert(t, old.slots[i].hash, old.slots[i].index);
    }
    const u32 mask = static_cast<u32>(t.slots.GetCount() - 1);
    u32 i = hash & mask;
    // There is no equality check here: callers look the entry up with TableFind first, so
    // duplicates are not inserted. There is no removal.
    while (t.slots[static_cast<i32>(i)].index >= 0)
        i = (i + 1) & mask;
    t.slots[static_cast<i32>(i)] = {hash, index};
    ++t.used;
}

// Exact-equality grouping with a hash on exact bits, in one pass. remap[i] = index of entry
// i in the list compacted to first occurrences (the first of equal entries keeps its place,
// later ones fold into it). Entries with excluded(i) true (NaN components) never compare equal
// to anything. hash(i) must agree with equal: equal entries hash alike.
template <typename Hash, typename Equal, typename Excluded>
i32 BuildFirstOccurrenceRemap(i32 n, Hash hash, Equal equal, Excluded excluded, Array<i32>& remap) {
    struct Slot {
        u32 hash;
        i32 index;  // -1: empty
    };
    // The table has at least 16 slots and at least twice n, as a power of two. For example, n 5
    // gives 16, and n 20 gives 64 because 16 and 32 are below 40. Half the table stays empty, so
    // probing always ends.
    u32 size = 16;
    while (size < static_cast<u32>(n) * 2u)
        size *= 2;
    Array<Slot> slots;
    slots.SetCount(static_cast<i32>(size));
    for (Slot& slot : slots)
        slot.index = -1;
    const u32 mask = size - 1;
    remap.SetCount(n);
    i32 next = 0;
    for (i32 i = 0; i < n; ++i) {
        // Excluded entries get a group of their own and never enter the table, so nothing can fold
        // into them.
        if (excluded(i)) {
            remap[i] = next++;
            continue;
        }
        const u32 h = hash(i);
        u32 at = h & mask;
        while (slots[static_cast<i32>(at)].index >= 0) {
            const Slot& slot = slots[static_cast<i32>(at)];
            if (slot.hash == h && equal(slot.index, i))
                break;
            at = (at + 1) & mask;
        }
        Slot& slot = slots[static_cast<i32>(at)];
        // A match reuses the compacted index of the first equal entry; otherwise i opens a new
        // group. For example, normals A, B, A, C give remap 0, 1, 0, 2 and a return of 3. Callers
        // compare the return with n to see whether anything folded.
        if (slot.index >= 0) {
            remap[i] = remap[slot.index];
        } else {
            slot = {h, i};
            remap[i] = next++;
        }
    }
    return next;
}

// The bits of v with -0 read as +0, so values that compare equal hash alike.
inline u32 FloatBits(f32 v) {
    // -0 and +0 compare equal but differ in bits, so mapping -0 to +0 keeps the hash in line with
    // ==. NaN is handled by the excluded test instead.
    v = v == 0.0f ? 0.0f : v;
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Keeps entry i of list when remap says it is the first of its group.
template <typename T>
void CompactList(Array<T>& list, const Array<i32>& remap) {
    i32 out = 0;
    for (i32 i = 0; i < list.GetCount(); ++i) {
        // First occurrences receive 0, 1, 2 in list order, so entry i is the first of its group
        // exactly when remap[i] equals the next output slot. With remap 0, 1, 0, 2, entries 0, 1
        // and 3 are kept. remap needs an entry for each list element.
        if (remap[i] == out)
            list[out++] = list[i];
    }
    list.SetCount(out);
}

// Negative indices such as -1 and indices past the end of the remap pass through unchanged.
inline i32 Remapped(i32 index, const Array<i32>& remap) {
    return (index >= 0 && index < remap.GetCount()) ? remap[index] : index;
}

bool ReadExact(IIOStream* s, void* out, u32 bytes, u32& total) {
    if (bytes == 0)
        return true;
    // total counts the bytes actually read, short reads included.
    u32 got = s->Read(out, bytes);
    total += got;
    return got == bytes;
}

// Remaining bytes of the stream, for bounding counts read from it.
u32 Remaining(IIOStream* s) {
    i32 size = s->GetSize();
    i32 pos = s->Tell();
    // A stream that reports no size, or a position at or past the end, leaves 0 bytes, which makes
    // ReadCount refuse any non-zero count.
    return (size > pos && pos >= 0) ? static_cast<u32>(size - pos) : 0u;
}

bool ReadCount(IIOStream* s, u32 recordSize, u32& count, u32& total) {
    if (!ReadExact(s, &count, 4, total))
        return false;
    // Counts above the i32 range are refused. So is any count whose records could not fit in the
    // bytes left, computed in 64 bits to avoid overflow, so a corrupt count cannot drive a huge
    // allocation.
    if (count > 0x7FFFFFFFu)
        return false;
    return static_cast<u64>(count) * recordSize <= Remaining(s);
}

template <typename T>
bool ReadRecords(IIOStream* s, Array<T>& list, u32 recordSize, u32& total) {
    static_assert(sizeof(T) >= 4, "record types are 4-byte multiples");
    u32 count = 0;
    if (!ReadCount(s, recordSize, count, total))
        return false;
    // count * recordSize cannot overflow u32 here, because ReadCount bounded it by the remaining
    // bytes. The bytes go straight into the array's storage.
    list.SetCount(static_cast<i32>(count));
    return ReadExact(s, list.GetData(), count * recordSize, total);
}

bool ReadName(IIOStream* s, CString<wchar_t>& name, u32& total) {
    u32 count = 0;
    if (!ReadCount(s, 2, count, total))
        return false;
    // Each 16-bit unit is widened and appended to whatever name already holds.
    for (u32 i = 0; i < count; ++i) {
        u16 unit = 0;
        if (!ReadExact(s, &unit, 2, total))
            return false;
        name.AppendChar(static_cast<wchar_t>(unit));
    }
    return true;
}

}  // namespace

// Identity matrices and parent -1 make a bone added without data a root whose skin matrix moves
// nothing.
ModelBone::ModelBone()
    : bindMatrix(Transform::Identity()),
      localMatrix(Transform::Identity()),
      poseMatrix(Transform::Identity()),
      skinMatrix(Transform::Identity()),
      parent(-1) {}

Model::Model() : m_transform(Transform::Identity()) {}

Model::~Model() {}

// Leaves the lookups invalid, so the next FindOrAddCorner rebuilds them from the now empty lists.
void Model::Clear() {
    m_positions.Clear();
    m_normals.Clear();
    m_texCoords.Clear();
    m_colors.Clear();
    m_bones.Clear();
    m_weightValues.Clear();
    m_vertexWeights.Clear();
    m_corners.Clear();
    m_triangles.Clear();
    m_cornerVertex.Clear();
    m_vertices.Clear();
    m_posedPositions.Clear();
    m_posedNormals.Clear();
    m_transform = Transform::Identity();
    m_name = L"";
    m_cornerLookup.Reset();
    m_vertexLookup.Reset();
    m_lookupsValid = false;
}

// Reads, in this order: name, 64-byte transform, positions, normals, texture coordinates, colours,
// bones with their keys, weight values, per-position weights, corners, corner-to-vertex entries,
// vertices, posed positions, posed normals and triangles. Any short read or failed Validate clears
// the model and returns 0. Success returns the bytes read, which include at least the 4-byte name
// count, so 0 only signals failure.
u32 Model::LoadBinary(IIOStream* stream) {
    Clear();
    if (!stream)
        return 0;
    u32 total = 0;
    bool ok = ReadName(stream, m_name, total) && ReadExact(stream, &m_transform, 64, total) &&
              ReadRecords(stream, m_positions, 12, total) && ReadRecords(stream, m_normals, 12, total) &&
              ReadRecords(stream, m_texCoords, 8, total) && ReadRecords(stream, m_colors, 4, total);
    if (ok) {
        u32 boneCount = 0;
        // A bone record is at least 4 + 64 + 64 + 4 + 4 bytes.
        ok = ReadCount(stream, 140, boneCount, total);
        for (u32 b = 0; ok && b < boneCount; ++b) {
            ModelBone& bone = m_bones.AddDefault();
            ok = ReadName(stream, bone.name, total) && ReadExact(stream, &bone.bindMatrix, 64, total) &&
                 ReadExact(stream, &bone.localMatrix, 64, total) && ReadExact(stream, &bone.parent, 4, total);
            u32 keyCount = 0;
            // 68 = 64-byte key transform + 4-byte value.
            ok = ok && ReadCount(stream, 68, keyCount, total);
            for (u32 k = 0; ok && k < keyCount; ++k) {
                BoneKey key;
                ok = ReadExact(stream, &key.transform, 64, total) && ReadExact(stream, &key.value, 4, total);
                if (ok)
                    bone.keys.Add(key);
            }
        }
    }
    ok = ok && ReadRecords(stream, m_weightValues, 4, total);
    if (ok) {
        u32 count = 0;
        // Records are 36 bytes: the count, then four bone indices (16 bytes), then four weights
        // (16 bytes), copied field by field.
        ok = ReadCount(stream, 36, count, total);
        for (u32 i = 0; ok && i < count; ++i) {
            u8 raw[36];
            ok = ReadExact(stream, raw, 36, total);
            if (!ok)
                break;
            VertexWeights w;
            std::memcpy(&w.count, raw, 4);
            std::memcpy(w.bone, raw + 4, 16);
            std::memcpy(w.weight, raw + 20, 16);
            m_vertexWeights.Add(w);
        }
    }
    ok = ok && ReadRecords(stream, m_corners, 16, total) && ReadRecords(stream, m_cornerVertex, 4, total) &&
         ReadRecords(stream, m_vertices, 8, total) && ReadRecords(stream, m_posedPositions, 12, total) &&
         ReadRecords(stream, m_posedNormals, 12, total);
    if (ok) {
        u32 count = 0;
        // Records are 24 bytes: the face normal (12 bytes), then three corner indices (12 bytes).
        ok = ReadCount(stream, 24, count, total);
        for (u32 i = 0; ok && i < count; ++i) {
            u8 raw[24];
            ok = ReadExact(stream, raw, 24, total);
            if (!ok)
                break;
            ModelTriangle t;
            std::memcpy(t.faceNormal, raw, 12);
            std::memcpy(t.corner, raw + 12, 12);
            m_triangles.Add(t);
        }
    }
    // Every index read from the file must pass Validate, or nothing of the file is kept.
    if (!ok || !Validate()) {
        Clear();
        return 0;
    }
    return total;
}

i32 Model::AddPosition(const Vector3& p) {
    return m_positions.Add(p);
}
i32 Model::AddNormal(const Vector3& n) {
    return m_normals.Add(n);
}
i32 Model::AddTexCoord(f32 u, f32 v) {
    return m_texCoords.Add({u, v});
}
i32 Model::AddColor(u32 argb) {
    return m_colors.Add(argb);
}
i32 Model::AddWeightValue(f32 w) {
    return m_weightValues.Add(w);
}

// Always appends a new vertex, even when an equal one exists, and pads the corner-to-vertex list
// with -1 up to cornerIndex. The vertex is indexed only when lookups are valid and no equal vertex
// is there already, so the first of equal vertices stays the one that is found.
void Model::AddVertex(i32 cornerIndex, const ModelCorner& corner) {
    if (cornerIndex < 0)
        return;
    while (m_cornerVertex.GetCount() <= cornerIndex)
        m_cornerVertex.Add(-1);
    i32 vertex = m_vertices.Add({corner.position, corner.normal});
    m_cornerVertex[cornerIndex] = vertex;
    if (m_lookupsValid) {
        u32 h = VertexHash(corner.position, corner.normal);
        auto eq = [&](i32 j) {
            return m_vertices[j].position == corner.position && m_vertices[j].normal == corner.normal;
        };
        if (TableFind(m_vertexLookup, h, eq) < 0)
            TableInsert(m_vertexLookup, h, vertex);
    }
}

i32 Model::AddCorner(const ModelCorner& corner) {
    // The vertex is created before the corner is appended, and both are keyed by the corner's
    // future index. Duplicate corners are appended too, but only the first of equal corners enters
    // the lookup.
    i32 index = m_corners.GetCount();
    AddVertex(index, corner);
    m_corners.Add(corner);
    if (m_lookupsValid) {
        u32 h = CornerHash(corner);
        if (TableFind(m_cornerLookup, h, [&](i32 j) { return j != index && m_corners[j] == corner; }) < 0)
            TableInsert(m_cornerLookup, h, index);
    }
    return index;
}

// Inserting in index order means TableFind later returns the lowest index among equal entries.
void Model::BuildLookups() {
    m_cornerLookup.Reset();
    m_vertexLookup.Reset();
    // Insert in index order, keeping the first of equal entries.
    for (i32 i = 0; i < m_corners.GetCount(); ++i) {
        const ModelCorner& c = m_corners[i];
        u32 h = CornerHash(c);
        if (TableFind(m_cornerLookup, h, [&](i32 j) { return m_corners[j] == c; }) < 0)
            TableInsert(m_cornerLookup, h, i);
    }
    for (i32 i = 0; i < m_vertices.GetCount(); ++i) {
        const ModelVertex& v = m_vertices[i];
        u32 h = VertexHash(v.position, v.normal);
        auto eq = [&](i32 j) {
            return m_vertices[j].position == v.position && m_vertices[j].normal == v.normal;
        };
        if (TableFind(m_vertexLookup, h, eq) < 0)
            TableInsert(m_vertexLookup, h, i);
    }
    m_lookupsValid = true;
}

i32 Model::FindOrAddCorner(const ModelCorner& corner) {
    // Lookups are built lazily on first use and stay valid while corners and vertices are added
    // through these methods. Append, Weld and Clear drop them.
    if (!m_lookupsValid)
        BuildLookups();
    u32 h = CornerHash(corner);
    i32 found = TableFind(m_cornerLookup, h, [&](i32 j) { return m_corners[j] == corner; });
    if (found >= 0)
        return found;

    i32 index = m_corners.GetCount();
    m_corners.Add(corner);
    TableInsert(m_cornerLookup, h, index);

    u32 vh = VertexHash(corner.position, corner.normal);
    i32 vertex = TableFind(m_vertexLookup, vh, [&](i32 j) {
        return m_vertices[j].position == corner.position && m_vertices[j].normal == corner.normal;
    });
    // An existing vertex with the same position and normal is shared. The -1 check keeps any
    // vertex already assigned to this slot.
    if (vertex >= 0) {
        while (m_cornerVertex.GetCount() <= index)
            m_cornerVertex.Add(-1);
        if (m_cornerVertex[index] == -1)
            m_cornerVertex[index] = vertex;
    } else {
        AddVertex(index, corner);  // also indexes the new vertex
    }
    return index;
}

// Triangulates as a fan from the first corner: 5 corners give (0,1,2), (0,2,3) and (0,3,4).
// Corners equal to ones already present are merged through FindOrAddCorner. Face normals stay zero
// until ComputeFaceNormals runs.
void Model::AddPolygon(const ModelCorner* corners, i32 count) {
    if (!corners || count < 3)
        return;
    i32 c0 = FindOrAddCorner(corners[0]);
    for (i32 i = 0; i + 2 < count; ++i) {
        ModelTriangle t;
        t.corner[0] = c0;
        t.corner[1] = FindOrAddCorner(corners[i + 1]);
        t.corner[2] = FindOrAddCorner(corners[i + 2]);
        t.faceNormal[0] = t.faceNormal[1] = t.faceNormal[2] = 0.0f;
        m_triangles.Add(t);
    }
}

// Builds the same fan as AddPolygon, but the indices are used as given, without lookup or range
// check.
void Model::AddTriangleFan(const i32* cornerIndices, i32 count) {
    if (!cornerIndices || count < 3)
        return;
    for (i32 i = 0; i + 2 < count; ++i) {
        ModelTriangle t;
        t.corner[0] = cornerIndices[0];
        t.corner[1] = cornerIndices[i + 1];
        t.corner[2] = cornerIndices[i + 2];
        t.faceNormal[0] = t.faceNormal[1] = t.faceNormal[2] = 0.0f;
        m_triangles.Add(t);
    }
}

// Searches linearly for an exact name match, and the first match wins. AddBone relies on this to
// return the existing bone for a repeated name.
i32 Model::FindBone(const wchar_t* name) const {
    CString<wchar_t> key(name);
    for (i32 i = 0; i < m_bones.GetCount(); ++i)
        if (m_bones[i].name == key)
            return i;
    return -1;
}

i32 Model::AddBone(const wchar_t* name) {
    i32 found = FindBone(name);
    if (found >= 0)
        return found;
    ModelBone& bone = m_bones.AddDefault();
    bone.name = name;
    return m_bones.GetCount() - 1;
}

// Pads the per-position list with empty entries (count 0, bones -1) up to vertex even when the
// weight is refused, which Append uses to pad only. The weight value is looked up by index in the
// weight value list.
void Model::AddVertexWeight(i32 vertex, i32 bone, i32 weightIndex) {
    if (vertex < 0)
        return;
    while (m_vertexWeights.GetCount() <= vertex) {
        VertexWeights empty;
        std::memset(&empty, 0, sizeof(empty));
        for (int k = 0; k < 4; ++k)
            empty.bone[k] = -1;
        m_vertexWeights.Add(empty);
    }
    if (bone < 0 || weightIndex < 0 || weightIndex >= m_weightValues.GetCount())
        return;
    const f32 w = m_weightValues[weightIndex];
    VertexWeights& vw = m_vertexWeights[vertex];
    if (vw.count < 4) {
        vw.bone[vw.count] = bone;
        vw.weight[vw.count] = w;
        ++vw.count;
        return;
    }
    // Full: keep the four largest weights.
    int smallest = 0;
    // When four weights are held, the smallest is replaced only if the new weight is strictly
    // larger. With 0.4, 0.3, 0.2 and 0.1 held, a new 0.15 replaces the 0.1, while another 0.1
    // changes nothing.
    for (int k = 1; k < 4; ++k)
        if (vw.weight[k] < vw.weight[smallest])
            smallest = k;
    if (vw.weight[smallest] < w) {
        vw.bone[smallest] = bone;
        vw.weight[smallest] = w;
    }
}

void Model::NormalizeWeights() {
    for (VertexWeights& vw : m_vertexWeights) {
        f32 sum = 0.0f;
        for (i32 k = 0; k < vw.count && k < 4; ++k)
            sum += vw.weight[k];
        // Weights are scaled to sum to 1, so 0.3 and 0.1 become 0.75 and 0.25. A zero or negative
        // sum sets count to 0, which leaves the position unskinned.
        if (sum > 0.0f) {
            for (i32 k = 0; k < vw.count && k < 4; ++k)
                vw.weight[k] /= sum;
        } else {
            vw.count = 0;
        }
    }
}

// Only the bind-space lists change, and normals are not renormalized here. Posed lists keep their
// values until UpdatePose or ApplyTransformToPose.
void Model::ApplyTransform(const Transform& t) {
    for (Vector3& p : m_positions)
        Transform::TransformCoord(t, p);
    for (Vector3& n : m_normals)
        Transform::TransformNormal(t, n);
}

void Model::ApplyTransformToPose(const Transform& t) {
    for (Vector3& p : m_posedPositions)
        Transform::TransformCoord(t, p);
    for (Vector3& n : m_posedNormals) {
        Transform::TransformNormal(t, n);
        if (n.LengthSquared() >= kNormalEpsilon)
            n = n * (1.0f / n.Length());
    }
}

void Model::Append(const Model& other) {
    // Counts are taken before anything is appended, because they are the offsets added to the
    // other model's indices. shift keeps -1 meaning none.
    const i32 positions = m_positions.GetCount();
    const i32 normals = m_normals.GetCount();
    const i32 texCoords = m_texCoords.GetCount();
    const i32 colors = m_colors.GetCount();
    const i32 bones = m_bones.GetCount();
    const i32 corners = m_corners.GetCount();
    const i32 vertices = m_vertices.GetCount();
    auto shift = [](i32 index, i32 by) { return index < 0 ? index : index + by; };

    for (const Vector3& p : other.m_positions)
        m_positions.Add(p);
    for (const Vector3& n : other.m_normals)
        m_normals.Add(n);
    for (const ModelTexCoord& t : other.m_texCoords)
        m_texCoords.Add(t);
    for (u32 c : other.m_colors)
        m_colors.Add(c);
    for (const ModelBone& b : other.m_bones) {
        ModelBone& copy = m_bones.Add(b);
        copy.parent = shift(b.parent, bones);
    }
    for (f32 w : other.m_weightValues)
        m_weightValues.Add(w);
    if (other.m_vertexWeights.GetCount() > 0) {
        // Weights are stored per position: keep ours aligned before appending theirs.
        if (positions > 0)
            AddVertexWeight(positions - 1, -1, -1);
        for (const VertexWeights& vw : other.m_vertexWeights) {
            VertexWeights copy = vw;
            for (int k = 0; k < 4; ++k)
                copy.bone[k] = k < vw.count ? shift(vw.bone[k], bones) : vw.bone[k];
            m_vertexWeights.Add(copy);
        }
    }
    for (const ModelCorner& c : other.m_corners)
        m_corners.Add({shift(c.position, positions), shift(c.texCoord, texCoords), shift(c.normal, normals),
                       shift(c.color, colors)});
    // Corners of ours that never got a vertex entry keep their slots so theirs line up.
    while (m_cornerVertex.GetCount() < corners)
        m_cornerVertex.Add(-1);
    for (i32 v : other.m_cornerVertex)
        m_cornerVertex.Add(shift(v, vertices));
    for (const ModelVertex& v : other.m_vertices)
        m_vertices.Add({shift(v.position, positions), shift(v.normal, normals)});
    for (const ModelTriangle& t : other.m_triangles) {
        ModelTriangle copy = t;
        for (int k = 0; k < 3; ++k)
            copy.corner[k] = shift(t.corner[k], corners);
        m_triangles.Add(copy);
    }
    // Posed data are values, not indices, so they are appended unchanged.
    for (const Vector3& p : other.m_posedPositions)
        m_posedPositions.Add(p);
    for (const Vector3& n : other.m_posedNormals)
        m_posedNormals.Add(n);
    // Shifted corners and vertices are not in the lookups, so the lookups are dropped and rebuilt
    // on next use.
    InvalidateLookups();
}

void Model::UpdatePose() {
    for (ModelBone& bone : m_bones) {
        // Each skin matrix starts from the bind matrix and is then combined with the pose matrix
        // by Transform::Multiply.
        bone.skinMatrix = bone.bindMatrix;
        Transform::Multiply(bone.poseMatrix, bone.skinMatrix);
    }
    const i32 boneCount = m_bones.GetCount();
    // Blends value through each weighted bone's skin matrix (as a point or a direction) by the
    // weights stored at position index weightsAt; what the weights leave stays unskinned.
    auto skin = [&](Vector3 value, i32 weightsAt, void (*apply)(const Transform&, Vector3&)) {
        if (weightsAt < 0 || weightsAt >= m_vertexWeights.GetCount() || m_vertexWeights[weightsAt].count <= 0)
            return value;
        const VertexWeights& vw = m_vertexWeights[weightsAt];
        Vector3 sum;
        f32 total = 0.0f;
        for (i32 k = 0; k < vw.count && k < 4; ++k) {
            if (vw.bone[k] < 0 || vw.bone[k] >= boneCount)
                continue;
            Vector3 q = value;
            apply(m_bones[vw.bone[k]].skinMatrix, q);
            sum += q * vw.weight[k];
            total += vw.weight[k];
        }
        // Skipped bones add nothing to total, so their share stays on the unskinned value. For
        // example, weights summing to 0.6 keep 40% of the original value and add the weighted
        // skinned results.
        return value * (1.0f - total) + sum;
    };

    // Posed positions run parallel to positions and use the weights at the same index. The model
    // transform is applied after skinning.
    m_posedPositions.SetCount(m_positions.GetCount());
    for (i32 i = 0; i < m_positions.GetCount(); ++i) {
        Vector3 p = skin(m_positions[i], i, Transform::TransformCoord);
        Transform::TransformCoord(m_transform, p);
        m_posedPositions[i] = p;
    }

    // Posed normals are per vertex, and each vertex's normal is skinned with the weights of its
    // position index.
    m_posedNormals.SetCount(m_vertices.GetCount());
    for (i32 i = 0; i < m_vertices.GetCount(); ++i) {
        const ModelVertex& v = m_vertices[i];
        Vector3 n;
        if (v.normal >= 0 && v.normal < m_normals.GetCount())
            n = m_normals[v.normal];
        n = skin(n, v.position, Transform::TransformNormal);
        Transform::TransformNormal(m_transform, n);
        if (n.LengthSquared() >= kNormalEpsilon)
            n = n * (1.0f / n.Length());
        m_posedNormals[i] = n;
    }
}

void Model::ComputeFaceNormals() {
    // Follows each corner through its vertex to a posed position, so results are current only
    // after UpdatePose. Any broken link leaves that face normal at the default vector.
    for (ModelTriangle& t : m_triangles) {
        Vector3 p[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            i32 c = t.corner[k];
            i32 v = (c >= 0 && c < m_cornerVertex.GetCount()) ? m_cornerVertex[c] : -1;
            i32 pi = (v >= 0 && v < m_vertices.GetCount()) ? m_vertices[v].position : -1;
            ok = pi >= 0 && pi < m_posedPositions.GetCount();
            if (ok)
                p[k] = m_posedPositions[pi];
        }
        Vector3 n;
        if (ok) {
            // The face normal is (p1 - p0) x (p2 - p0), so its direction follows the corners'
            // winding. A degenerate triangle keeps the tiny unnormalized vector.
            n = (p[1] - p[0]).Cross(p[2] - p[0]);
            if (n.LengthSquared() >= kNormalEpsilon)
                n = n * (1.0f / n.Length());
        }
        t.faceNormal[0] = n.x;
        t.faceNormal[1] = n.y;
        t.faceNormal[2] = n.z;
    }
}

// Merges exactly equal entries in order. Normals, texture coordinates and colours come first, so
// corners that differed only by equal values become equal and fold in step 4; vertices follow
// last. Positions and weights are never merged. Each step rewrites only when its remap folded
// something.
void Model::Weld() {
    Array<i32> remap;

    // 1. Normals.
    {
        const Array<Vector3>& a = m_normals;
        auto hash = [&](i32 i) {
            const i32 bits[3] = {static_cast<i32>(FloatBits(a[i].x)), static_cast<i32>(FloatBits(a[i].y)),
                                 static_cast<i32>(FloatBits(a[i].z))};
            return HashInts(bits, 3);
        };
        auto equal = [&](i32 x, i32 y) { return a[x] == a[y]; };
        // NaN never equals itself, so such normals are excluded and each keeps a slot of its own.
        auto excluded = [&](i32 i) { return std::isnan(a[i].x) || std::isnan(a[i].y) || std::isnan(a[i].z); };
        if (BuildFirstOccurrenceRemap(a.GetCount(), hash, equal, excluded, remap) < a.GetCount()) {
            for (ModelCorner& c : m_corners)
                c.normal = Remapped(c.normal, remap);
            for (ModelVertex& v : m_vertices)
                v.normal = Remapped(v.normal, remap);
            CompactList(m_normals, remap);
        }
    }
    // 2. Texture coordinates.
    {
        const Array<ModelTexCoord>& a = m_texCoords;
        auto hash = [&](i32 i) {
            const i32 bits[2] = {static_cast<i32>(FloatBits(a[i].u)), static_cast<i32>(FloatBits(a[i].v))};
            return HashInts(bits, 2);
        };
        auto equal = [&](i32 x, i32 y) { return a[x].u == a[y].u && a[x].v == a[y].v; };
        auto excluded = [&](i32 i) { return std::isnan(a[i].u) || std::isnan(a[i].v); };
        if (BuildFirstOccurrenceRemap(a.GetCount(), hash, equal, excluded, remap) < a.GetCount()) {
            for (ModelCorner& c : m_corners)
                c.texCoord = Remapped(c.texCoord, remap);
            CompactList(m_texCoords, remap);
        }
    }
    // 3. Colours.
    {
        const Array<u32>& a = m_colors;
        auto hash = [&](i32 i) {
            const i32 bits[1] = {static_cast<i32>(a[i])};
            return HashInts(bits, 1);
        };
        auto equal = [&](i32 x, i32 y) { return a[x] == a[y]; };
        auto excluded = [](i32) { return false; };
        if (BuildFirstOccurrenceRemap(a.GetCount(), hash, equal, excluded, remap) < a.GetCount()) {
            for (ModelCorner& c : m_corners)
                c.color = Remapped(c.color, remap);
            CompactList(m_colors, remap);
        }
    }
    // 4. Corners.
    {
        const Array<ModelCorner>& a = m_corners;
        auto hash = [&](i32 i) { return CornerHash(a[i]); };
        auto equal = [&](i32 x, i32 y) { return a[x] == a[y]; };
        auto excluded = [](i32) { return false; };
        if (BuildFirstOccurrenceRemap(a.GetCount(), hash, equal, excluded, remap) < a.GetCount()) {
            for (ModelTriangle& t : m_triangles)
                for (int k = 0; k < 3; ++k)
                    t.corner[k] = Remapped(t.corner[k], remap);
            // cornerVertex runs parallel to the corners: drop the duplicates' entries.
            i32 out = 0;
            // Entries past the remap are kept, and the others follow the same first-occurrence
            // rule as CompactList.
            for (i32 i = 0; i < m_cornerVertex.GetCount(); ++i) {
                if (i >= remap.GetCount() || remap[i] == out)
                    m_cornerVertex[out++] = m_cornerVertex[i];
            }
            m_cornerVertex.SetCount(out);
            CompactList(m_corners, remap);
        }
    }
    // 5. Vertices.
    {
        const Array<ModelVertex>& a = m_vertices;
        auto hash = [&](i32 i) { return VertexHash(a[i].position, a[i].normal); };
        auto equal = [&](i32 x, i32 y) {
            return a[x].position == a[y].position && a[x].normal == a[y].normal;
        };
        auto excluded = [](i32) { return false; };
        if (BuildFirstOccurrenceRemap(a.GetCount(), hash, equal, excluded, remap) < a.GetCount()) {
            // Once corners fold, vertices may repeat, so cornerVertex is pointed at the first
            // equal vertex before the list is compacted.
            for (i32& v : m_cornerVertex)
                v = Remapped(v, remap);
            CompactList(m_vertices, remap);
        }
    }
    // Every index has been remapped, so the stored lookups are stale.
    InvalidateLookups();
}

bool Model::Validate() const {
    // -1 counts as none for every index; anything below -1 or past its list fails.
    auto in = [](i32 index, i32 count) { return index >= -1 && index < count; };
    for (const ModelCorner& c : m_corners) {
        if (!in(c.position, m_positions.GetCount()) || !in(c.texCoord, m_texCoords.GetCount()) ||
            !in(c.normal, m_normals.GetCount()) || !in(c.color, m_colors.GetCount()))
            return false;
    }
    for (const ModelVertex& v : m_vertices)
        if (!in(v.position, m_positions.GetCount()) || !in(v.normal, m_normals.GetCount()))
            return false;
    for (i32 v : m_cornerVertex)
        if (!in(v, m_vertices.GetCount()))
            return false;
    // Every corner a triangle draws must reach a real position through its vertex.
    for (const ModelTriangle& t : m_triangles) {
        for (int k = 0; k < 3; ++k) {
            const i32 c = t.corner[k];
            // Triangle corners may not be -1: each must reach a vertex whose position is set.
            if (c < 0 || c >= m_corners.GetCount() || c >= m_cornerVertex.GetCount())
                return false;
            const i32 v = m_cornerVertex[c];
            if (v < 0 || m_vertices[v].position < 0)
                return false;
        }
    }
    for (const ModelBone& b : m_bones)
        if (!in(b.parent, m_bones.GetCount()))
            return false;
    for (const VertexWeights& vw : m_vertexWeights) {
        // A count outside 0..4 fails, and only the used slots of each weight entry are checked.
        if (vw.count < 0 || vw.count > 4)
            return false;
        for (i32 k = 0; k < vw.count; ++k)
            if (vw.bone[k] < 0 || vw.bone[k] >= m_bones.GetCount())
                return false;
    }
    // A model with triangles is drawn from its posed lists: they must cover what GetPosition
    // and GetNormal read.
    if (m_triangles.GetCount() > 0 && (m_posedPositions.GetCount() < m_positions.GetCount() ||
                                       m_posedNormals.GetCount() < m_vertices.GetCount()))
        return false;
    return true;
}
