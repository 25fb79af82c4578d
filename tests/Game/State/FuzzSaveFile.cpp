// Fuzzes the save-file reader: any bytes on disk must load without a crash and leave records
// that save again as a well-formed file.
#include "../../FuzzSupport.h"
#include "Game/State/SaveState.h"
#include "Tessam/MemoryStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveState* state = SaveState::Instance();
    state->Reset();
    MemoryStream in(FilePath("skarvo.save"), 512, 0, StreamModeReadWrite);
    if (size > 0)
        in.Write(data, static_cast<u32>(size));
    in.SetPosition(0);
    SaveLoadReport report;
    u32 read = state->Load(&in, &report);
    FuzzCheck(read <= size);
    MemoryStream out(FilePath("skarvo.save"), 512, 0, StreamModeReadWrite);
    FuzzCheck(state->Save(&out) == SaveState::kFileSize);
    // What was saved loads back cleanly unless the records' reserved fields came in spoilt.
    out.SetPosition(0);
    bool plausible =
        SaveState::IsPlausible(*state->GetUserData()) && SaveState::IsPlausible(*state->GetStatData());
    SaveLoadReport again;
    state->Load(&out, &again);
    FuzzCheck(!plausible || again.IsClean());
    return 0;
}
