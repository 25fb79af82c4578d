// libFuzzer: the Collada reader on any text.
#include "Tessam/Graphics/Models/ColladaParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 1 << 18 bytes (256 KiB) are skipped.
    if (size > (1u << 18))
        return 0;
    CString<wchar_t> text(static_cast<i32>(size), 0);
    for (size_t i = 0; i < size; ++i)
        text.GetBuffer()[i] = static_cast<wchar_t>(data[i] ? data[i] : ' ');
    Model m;
    ColladaParser parser;
    // Only an accepted model is posed and walked.
    if (parser.Parse(text, &m)) {
        m.UpdatePose();
        m.ComputeFaceNormals();
        for (i32 t = 0; t < m.GetTriangleCount(); ++t)
            for (int k = 0; k < 3; ++k)
                (void)m.GetPosition(m.GetCornerVertex(m.GetTriangle(t).corner[k]));
    }
    return 0;
}
