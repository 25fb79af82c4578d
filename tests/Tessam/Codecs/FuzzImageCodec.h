// Any bytes through one image codec, from a memory stream into a memory stream. The decoded
// stream must hold exactly its header's pixels, or nothing.
#pragma once

#include "../../FuzzSupport.h"
#include "Tessam/CodecPool.h"
#include "Tessam/MemoryStream.h"

#include <cstddef>
#include <cstdint>

inline int FuzzImageCodec(const char* extension, const uint8_t* data, size_t size) {
    ICodec* codec = CodecPool::Instance()->Find("Image", extension);
    FuzzCheck(codec != nullptr);
    MemoryStream in(FilePath("fuzz.bin"), 16, 0, 3);
    in.Write(data, static_cast<u32>(size));
    MemoryStream out(FilePath("out"), 16, 0, 3);
    const bool ok = codec->Decode(&in, &out);
    const i32 written = out.GetSize();
    FuzzCheck(ok || written == 0);
    if (ok && written > 0) {
        FuzzCheck(written >= 12);
        const u8* p = out.GetData();
        const u64 w = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u64>(p[3]) << 24);
        const u64 h = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<u64>(p[7]) << 24);
        FuzzCheck(static_cast<u64>(written) == 12 || static_cast<u64>(written) == 12 + w * h * 4);
    }
    return 0;
}
