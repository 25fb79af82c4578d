// modelconv: turns an OBJ or Collada file into a binary model file ("qem").
//   modelconv <model.obj|model.dae> <out.qem>
// The text is decoded by its byte-order mark (UTF-8 without one); text containing '<' is read
// as Collada, anything else as OBJ, as the game's model maker does.
#include "ModelBinaryWriter.h"
#include "Tessam/Graphics/Models/ColladaParser.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Models/ObjParser.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Unicode.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Returns 2 for wrong usage, 1 for any read, parse or write failure, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: modelconv <model.obj|model.dae> <out.qem>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "modelconv: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The upper bound keeps the size within the i32 and u32 casts used for the memory stream.
    if (bytes.empty() || bytes.size() > 0x3FFFFFFF) {
        std::fprintf(stderr, "modelconv: %s is empty or too large\n", argv[1]);
        return 1;
    }
    // The file bytes are copied into a memory stream and rewound, so the decoder reads from the
    // first byte, including any byte-order mark.
    MemoryStream stream(FilePath(argv[1]), static_cast<i32>(bytes.size()), 0, StreamModeReadWrite);
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.SetPosition(0);
    UnicodeEncoder decoder;
    CString<wchar_t> text;
    // Reads in chunks of up to 65536 until Read returns zero or less. If Open fails, text stays
    // empty and goes to the OBJ parser.
    if (decoder.Open(&stream, 65536))
        while (decoder.Read(text, 65536) > 0) {
        }

    Model model;
    bool ok;
    CString<char> error;
    // A single '<' anywhere in the text is enough to choose the Collada parser.
    if (text.Find(0, L"<") >= 0) {
        ColladaParser parser;
        ok = parser.Parse(text, &model);
        error = parser.GetError();
    } else {
        ObjParser parser;
        ok = parser.Parse(text, &model);
        error = parser.GetError();
    }
    if (!ok) {
        std::fprintf(stderr, "modelconv: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    Array<u8> out;
    WriteModelBinary(model, out);
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.GetData()), out.GetCount());
    // This check also catches a file that failed to open, since writing to a failed stream leaves
    // it not good.
    if (!file.good()) {
        std::fprintf(stderr, "modelconv: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %d triangles, %d bones -> %s (%d bytes)\n", argv[1], model.GetTriangleCount(),
                model.Bones().GetCount(), argv[2], out.GetCount());
    return 0;
}
