// The pack fuzz targets' reading: the pack bytes written to a scratch file, opened with the
// key, and every entry of its directory read to its end.
#pragma once

#include "../../FuzzSupport.h"
#include "Tessam/FilePack.h"

#include <string>
#include <unistd.h>
#include <vector>

inline void FuzzReadPack(const char* name, const std::vector<u8>& pack, const u8* key, i32 keyLength) {
    static const std::string path = FuzzScratchPath(name);
    if (!FuzzWriteFile(path, pack.data(), pack.size()))
        return;
    FilePackStream reader;
    if (reader.Open(FilePath(path.c_str()), key, keyLength)) {
        for (i32 n = reader.FirstEntry(); n != -1; n = reader.NextEntry(n)) {
            IIOStream* s = reader.CreateStream(FilePath(reader.GetEntry(n).name), StreamModeRead);
            if (!s)
                continue;
            u8 buf[4096];
            u32 total = 0, got;
            while ((got = s->Read(buf, sizeof(buf))) > 0)
                total += got;
            FuzzCheck(total == static_cast<u32>(s->GetSize()));  // exactly the entry's plain size
            reader.CloseStream(s);
        }
        reader.Close();
    }
    unlink(path.c_str());
}
