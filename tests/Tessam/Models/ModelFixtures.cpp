// Shared model fixtures (implementation).
#include "ModelFixtures.h"

#include "Tessam/MemoryStream.h"

// Eight corners at plus or minus 1, four uvs and six axis normals. Six quads use 1-based
// position/uv/normal indices, with one normal per face.
const wchar_t* const kCubeObj =
    L"# unit cube\n"
    L"o cube\n"
    L"v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
    L"v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    L"vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    L"vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n"
    L"g sides\n"
    L"f 1/1/1 4/4/1 3/3/1 2/2/1\n"
    L"f 5/1/2 6/2/2 7/3/2 8/4/2\n"
    L"f 1/1/3 2/2/3 6/3/3 5/4/3\n"
    L"f 4/1/4 8/2/4 7/3/4 3/4/4\n"
    L"f 1/1/5 5/2/5 8/3/5 4/4/5\n"
    L"f 2/1/6 3/2/6 7/3/6 6/4/6\n";

// Two segments along x; the middle column is shared by both bones in the binary fixture.
const wchar_t* const kStripObj =
    L"v 0 0 0\nv 0 1 0\nv 1 0 0\nv 1 1 0\nv 2 0 0\nv 2 1 0\n"
    L"vt 0 0\nvt 0 1\nvt 0.5 0\nvt 0.5 1\nvt 1 0\nvt 1 1\n"
    L"vn 0 0 1\n"
    L"f 1/1/1 3/3/1 4/4/1 2/2/1\r\n"
    L"f 3/3/1 5/5/1 6/6/1 4/4/1\r\n";

u32 LoadFromBytes(Model& model, const u8* data, i32 size) {
    // The stream is sized to the data, filled, rewound to 0 and switched to read mode before
    // LoadBinary reads it. Zero or negative sizes write nothing.
    MemoryStream stream(FilePath("fixture.qem"), size, 0, StreamModeReadWrite);
    if (size > 0)
        stream.Write(data, static_cast<u32>(size));
    stream.SetPosition(0);
    stream.SetMode(StreamModeRead);
    return model.LoadBinary(&stream);
}

u32 LoadFromBytes(Model& model, const Array<u8>& bytes) {
    // Forwards the array's data pointer and count to the pointer overload.
    return LoadFromBytes(model, bytes.GetData(), bytes.GetCount());
}

// Walks triangles in order, three corners each. Position and normal are both looked up through
// GetCornerVertex, and uv comes from the corner's texCoord.
Array<CornerData> FlattenTriangles(const Model& model) {
    Array<CornerData> out;
    for (i32 t = 0; t < model.GetTriangleCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
            i32 c = model.GetTriangle(t).corner[k];
            const ModelCorner& corner = model.GetCorner(c);
            i32 vertex = model.GetCornerVertex(c);
            CornerData d;
            d.position = model.GetPosition(vertex);
            // A corner with a negative texCoord gets u = v = -1.
            d.u = corner.texCoord >= 0 ? model.GetTexCoord(corner.texCoord).u : -1.0f;
            d.v = corner.texCoord >= 0 ? model.GetTexCoord(corner.texCoord).v : -1.0f;
            d.normal = model.GetNormal(vertex);
            out.Add(d);
        }
    }
    return out;
}
