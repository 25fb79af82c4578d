// Loads a generated 50,000-triangle grid as OBJ and as Collada with our readers and with
// Assimp, in one process, and prints triangles per second and the ratios.
//   build/bench/models/bench_model_load [repeats]
#include "Tessam/CString.h"
#include "Tessam/Graphics/Models/ColladaParser.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Models/ObjParser.h"
#include "Tessam/Unicode.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

CString<wchar_t> Decode(const std::string& bytes) {
    CString<wchar_t> text(static_cast<i32>(bytes.size()), 0);
    i32 consumed = 0, produced = 0;
    DecodeUtf8(reinterpret_cast<const u8*>(bytes.data()), static_cast<i32>(bytes.size()), text.GetBuffer(),
               static_cast<i32>(bytes.size() * sizeof(wchar_t)), &consumed, &produced);
    text.SetLength(produced / static_cast<i32>(sizeof(wchar_t)));
    return text;
}

double BestSeconds(int repeats, const std::function<long()>& run, long& triangles) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        triangles = run();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best)
            best = s;
    }
    return best;
}

long AssimpTriangles(const std::string& bytes, const char* hint) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, hint);
    long n = 0;
    if (scene)
        for (unsigned i = 0; i < scene->mNumMeshes; ++i)
            n += scene->mMeshes[i]->mNumFaces * 2 / 2;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string obj = MakeObj(), dae = MakeCollada();
    std::printf("model load: %d x %d grid, OBJ %.1f MB, Collada %.1f MB, best of %d\n", kColumns, kRows,
                obj.size() / 1e6, dae.size() / 1e6, repeats);

    long ours = 0, theirs = 0;
    double objOurs = BestSeconds(
        repeats,
        [&] {
            Model m;
            ObjParser parser;
            parser.Parse(Decode(obj), &m);
            return static_cast<long>(m.GetTriangleCount());
        },
        ours);
    double objAssimp = BestSeconds(
        repeats, [&] { return AssimpTriangles(obj, "obj"); }, theirs);
    std::printf("OBJ      ours   %7.1f ms  %6ld triangles  %5.2f M triangles/s\n", objOurs * 1e3, ours,
                ours / objOurs / 1e6);
    std::printf("OBJ      assimp %7.1f ms  %6ld faces      %5.2f M triangles/s\n", objAssimp * 1e3, theirs,
                ours / objAssimp / 1e6);
    std::printf("OBJ      ours / assimp time: %.2f\n", objOurs / objAssimp);

    double daeOurs = BestSeconds(
        repeats,
        [&] {
            Model m;
            ColladaParser parser;
            parser.Parse(Decode(dae), &m);
            return static_cast<long>(m.GetTriangleCount());
        },
        ours);
    double daeAssimp = BestSeconds(
        repeats, [&] { return AssimpTriangles(dae, "dae"); }, theirs);
    std::printf("Collada  ours   %7.1f ms  %6ld triangles  %5.2f M triangles/s\n", daeOurs * 1e3, ours,
                ours / daeOurs / 1e6);
    std::printf("Collada  assimp %7.1f ms  %6ld faces      %5.2f M triangles/s\n", daeAssimp * 1e3, theirs,
                ours / daeAssimp / 1e6);
    std::printf("Collada  ours / assimp time: %.2f\n", daeOurs / daeAssimp);
    return 0;
}
