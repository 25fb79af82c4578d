// Loads a generated 50,000-triangle grid as OBJ and as Collada with our readers and with
// Assimp, in one process, through the fair harness (bench/fair): Assimp triangulates and joins
// identical vertices as our readers do, both sides' triangle and vertex counts are compared,
// rounds are interleaved, and best, median and ratio are printed. The allocator keeps freed
// memory for both sides, as in the XML bench.
//   build/bench/models/bench_model_load [rounds]
#include "FairBench.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Models/ColladaParser.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Models/ObjParser.h"
#include "Tessam/Unicode.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

namespace {

const int kColumns = 159, kRows = 158;  // 25,122 quads: 50,244 triangles

std::string MakeObj() {
    std::string s;
    char line[128];
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x <= kColumns; ++x) {
            std::snprintf(line, sizeof line, "v %d %d %.3f\nvt %.5f %.5f\nvn 0 0 1\n", x, y,
                          0.01 * ((x * 7 + y * 3) % 11), x / double(kColumns), y / double(kRows));
            s += line;
        }
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            int a = y * (kColumns + 1) + x + 1, b = a + 1, c = a + kColumns + 2, d = a + kColumns + 1;
            std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c,
                          c, c, d, d, d);
            s += line;
        }
    return s;
}

std::string MakeCollada() {
    const int vertices = (kRows + 1) * (kColumns + 1), quads = kRows * kColumns;
    std::string pos, uv, nrm, vcount, p;
    char buf[128];
    for (int y = 0; y <= kRows; ++y)
        for (int x = 0; x <= kColumns; ++x) {
            std::snprintf(buf, sizeof buf, "%d %d %.3f ", x, y, 0.01 * ((x * 7 + y * 3) % 11));
            pos += buf;
            std::snprintf(buf, sizeof buf, "%.5f %.5f ", x / double(kColumns), y / double(kRows));
            uv += buf;
            nrm += "0 0 1 ";
        }
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) {
            int a = y * (kColumns + 1) + x, b = a + 1, c = a + kColumns + 2, d = a + kColumns + 1;
            vcount += "4 ";
            std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d %d %d %d %d ", a, a, a, b, b, b, c, c, c,
                          d, d, d);
            p += buf;
        }
    auto source = [](const char* id, const std::string& numbers, int count, int stride, const char* params) {
        return std::string("<source id=\"") + id + "\"><float_array id=\"" + id + "-a\" count=\"" +
               std::to_string(count * stride) + "\">" + numbers +
               "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
               std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" + params +
               "</accessor></technique_common></source>";
    };
    const char* xyz =
        "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
        "type=\"float\"/>";
    const char* st = "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>"
           "<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>" +
           source("grid-pos", pos, vertices, 3, xyz) + source("grid-nrm", nrm, vertices, 3, xyz) +
           source("grid-uv", uv, vertices, 2, st) +
           "<vertices id=\"grid-vtx\"><input semantic=\"POSITION\" source=\"#grid-pos\"/></vertices>"
           "<polylist count=\"" +
           std::to_string(quads) +
           "\">"
           "<input semantic=\"VERTEX\" source=\"#grid-vtx\" offset=\"0\"/>"
           "<input semantic=\"NORMAL\" source=\"#grid-nrm\" offset=\"1\"/>"
           "<input semantic=\"TEXCOORD\" source=\"#grid-uv\" offset=\"2\" set=\"0\"/>"
           "<vcount>" +
           vcount + "</vcount><p>" + p +
           "</p></polylist></mesh></geometry></library_geometries>"
           "<library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\"><node id=\"grid-node\" "
           "name=\"grid\">"
           "<instance_geometry url=\"#grid\"/></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#Scene\"/></scene></COLLADA>";
}

// The file's bytes as the engine's wide text (reserved, not cleared first: decoding fills it).
CString<wchar_t> Decode(const std::string& bytes) {
    CString<wchar_t> text;
    text.Reserve(static_cast<i32>(bytes.size()) + 1);
    i32 consumed = 0, produced = 0;
    DecodeUtf8(reinterpret_cast<const u8*>(bytes.data()), static_cast<i32>(bytes.size()), text.GetBuffer(),
               static_cast<i32>(bytes.size() * sizeof(wchar_t)), &consumed, &produced);
    text.SetLength(produced / static_cast<i32>(sizeof(wchar_t)));
    return text;
}

// Assimp asked for what our readers do: triangles, and equal corners welded into one vertex.
const unsigned kAssimpFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices;

FairOutcome AssimpOutcome(const std::string& bytes, const char* hint) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), kAssimpFlags, hint);
    FairOutcome out;
    if (scene)
        for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
            out.values[0] += scene->mMeshes[i]->mNumFaces;
            out.values[1] += scene->mMeshes[i]->mNumVertices;
        }
    return out;
}

// Triangles, and distinct corners (position, texture coordinate, normal): Assimp's vertices.
FairOutcome OurOutcome(const Model& m) {
    FairOutcome out;
    out.values[0] = static_cast<uint64_t>(m.GetTriangleCount());
    out.values[1] = static_cast<uint64_t>(m.GetCornerCount());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    // Freed memory stays with the process and large blocks come from the heap, for both sides:
    // neither pays the kernel for fresh pages every round.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const std::string obj = MakeObj(), dae = MakeCollada();
    std::printf(
        "model load: %d x %d grid, OBJ %.1f MB, Collada %.1f MB; Assimp with Triangulate and "
        "JoinIdenticalVertices, as our readers triangulate and weld;\n"
        "allocator: glibc M_MMAP_MAX=0, M_TRIM_THRESHOLD=1 GiB for both sides\n\n",
        kColumns, kRows, obj.size() / 1e6, dae.size() / 1e6);
    // Both sides start from the file's bytes: ours decodes them to text first, as the engine does.
    FairBench("OBJ 50k triangles: ObjParser / Assimp", {"triangles", "vertices", "", ""}, "<= 0.6")
        .Run(
            rounds,
            [&](FairStopwatch&) {
                Model m;
                ObjParser parser;
                parser.Parse(Decode(obj), &m);
                return OurOutcome(m);
            },
            [&](FairStopwatch&) { return AssimpOutcome(obj, "obj"); });
    FairBench("Collada 50k triangles: ColladaParser / Assimp", {"triangles", "vertices", "", ""}, "<= 0.8")
        .Run(
            rounds,
            [&](FairStopwatch&) {
                Model m;
                ColladaParser parser;
                parser.Parse(Decode(dae), &m);
                return OurOutcome(m);
            },
            [&](FairStopwatch&) { return AssimpOutcome(dae, "dae"); });
    return 0;
}
