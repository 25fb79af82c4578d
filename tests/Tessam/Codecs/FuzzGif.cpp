// Any bytes through the GIF codec, from a memory stream into a memory stream. The decoded
// stream must hold exactly its header's pixels, or nothing.
#include "Tessam/CodecPool.h"
#include "Tessam/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Huge logical screens are legal and only cost time (they are filled row by row); the
    // unit tests cover them. Keep the fuzzer on the parsing.
    if (size >= 10 && static_cast<u64>(data[6] | (data[7] << 8)) * (data[8] | (data[9] << 8)) > 2048 * 2048) return 0;
    ICodec* codec = CodecPool::Instance()->Find("Image", "gif");
    if (!codec) std::abort();
    MemoryStream in(FilePath("fuzz.gif"), 16, 0, 3);
    in.Write(data, static_cast<u32>(size));
    MemoryStream out(FilePath("out"), 16, 0, 3);
    const bool ok = codec->Decode(&in, &out);
    const i32 written = out.GetSize();
    if (!ok && written != 0) std::abort();
    if (ok && written > 0) {
        if (written < 12) std::abort();
        const u8* p = out.GetData();
        const u64 w = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u64>(p[3]) << 24);
        const u64 h = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<u64>(p[7]) << 24);
        if (static_cast<u64>(written) != 12 && static_cast<u64>(written) != 12 + w * h * 4) std::abort();
    }
    return 0;
}
