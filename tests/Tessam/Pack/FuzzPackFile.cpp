// Any bytes as a pack file: the header, directory digest, compression level, directory and
// entries as they lie on disk, every entry then read to its end. fuzz_pack builds each pack
// with the writer, so its header and digest are always right; here nothing is.
//
// The first byte picks how the rest is stored:
//   even  the rest is the file, byte for byte (a real pack from the pack tool, damaged);
//   odd   the rest is a pack in the plain (header, directory, then the data area): the
//         harness enciphers the directory and every entry range the directory names, as
//         the writer would, so the fuzzer reaches the entries with the header's counts,
//         lengths and level as given. Bit 1 clear: the directory digest is written; set:
//         the stored one is kept.
#include "FuzzPackRead.h"
#include "PackWriter.h"
#include "Tessam/ByteOrder.h"
#include "Tessam/PackKey.h"
#include "Tessam/SHA1.h"

#include <cstring>
#include <vector>

namespace {

// The plain pack in `file` enciphered in place as the writer stores it.
void Encipher(std::vector<u8>& file, bool keepDigest, const u8* key, i32 keyLength) {
    const u32 header = PackWriter::kHeaderSize;
    if (file.size() < header)
        return;
    u32 count = ReadLE32(file.data() + 16);
    u32 length = ReadLE32(file.data() + 20);
    if (length > file.size() - header)
        length = static_cast<u32>(file.size() - header);
    std::vector<u8> directory(file.begin() + header, file.begin() + header + length);
    if (!keepDigest) {
        SHA1 sha;
        sha.Reset();
        sha.Update(directory.data(), length);
        sha.Final();
        sha.GetDigestBytes(file.data() + 44);
    }
    // Entry ranges, read from the plain directory before it is enciphered.
    u32 at = 0;
    for (u32 n = 0; n < count && length - at >= PackWriter::kEntryFixedSize; ++n) {
        u32 nameLength = ReadLE32(directory.data() + at);
        if (nameLength > length - at - PackWriter::kEntryFixedSize)
            break;
        const u8* fields = directory.data() + at + 4 + nameLength;
        u32 offset = ReadLE32(fields);
        u32 stored = ReadLE32(fields + 8);
        if (stored > 0 && static_cast<u64>(offset) + stored <= file.size()) {
            std::vector<u8> entry(file.begin() + offset, file.begin() + offset + stored);
            PackWriter::EncipherEntry(entry, key, keyLength);
            memcpy(file.data() + offset, entry.data(), stored);
        }
        at += PackWriter::kEntryFixedSize + nameLength;
    }
    CipherState state;
    CipherKeySchedule(&state, key, keyLength, PackKey::kDirectoryDiscard);
    CipherXorKeystream(&state, file.data() + header, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    u8 mode = data[0];
    std::vector<u8> file(data + 1, data + size);
    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::BuildDefault(key, sizeof(key));
    if (mode & 1)
        Encipher(file, (mode & 2) != 0, key, keyLength);

    FuzzReadPack("pack-file.pack", file, key, keyLength);
    return 0;
}
