// libFuzzer: the binary model reader must refuse or accept any bytes without reading out of
// bounds, and an accepted model must be safe to pose and walk.
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    MemoryStream stream(FilePath("fuzz.qem"), static_cast<i32>(size), 0, StreamModeReadWrite);
    if (size)
        stream.Write(data, static_cast<u32>(size));
    stream.SetPosition(0);
    Model m;
    if (m.LoadBinary(&stream) > 0) {
        m.UpdatePose();
        m.ComputeFaceNormals();
        for (i32 t = 0; t < m.GetTriangleCount(); ++t)
            for (int k = 0; k < 3; ++k)
                (void)m.GetPosition(m.GetCornerVertex(m.GetTriangle(t).corner[k]));
    }
    return 0;
}
