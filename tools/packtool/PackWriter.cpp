// Writes packed resource files (implementation).
#include "PackWriter.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/Cipher.h"
#include "Tessam/FilePack.h"
#include "Tessam/PackKey.h"
#include "Tessam/SHA1.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace PackWriter {
// Writes v little-endian at byte offset at. The caller must already have room for at + 4 bytes, as
// the header in Assemble and AppendU32 provide.
static void PutU32(std::vector<u8>& out, size_t at, u32 v) {
    WriteLE32(out.data() + at, v);
}

// Grows the vector by four bytes first, so PutU32's write lands inside it. Every directory field
// is added this way.
static void AppendU32(std::vector<u8>& out, u32 v) {
    out.resize(out.size() + 4);
    PutU32(out, out.size() - 4, v);
}

// Example: "Media/Sprites/A.PNG" becomes "media\sprites\a.png", while "Other/A.PNG" only becomes
// "Other\A.PNG". A lone "Media" file with no separator is left as it is, because first is npos.
std::string StoredName(const std::string& relative) {
    std::string name = relative;
    std::replace(name.begin(), name.end(), '/', '\\');
    size_t first = name.find('\\');
    std::string head = name.substr(0, first);
    std::string lowerHead = head;
    std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(),
                   [](unsigned char c) { return (char)tolower(c); });
    // The head is compared lower-cased, so "MEDIA" or "Media" is also rewritten as "media" along
    // with everything below it.
    if (first != std::string::npos && lowerHead == "media") {
        std::string below = name.substr(first);
        std::transform(below.begin(), below.end(), below.begin(),
                       [](unsigned char c) { return (char)tolower(c); });
        name = "media" + below;
    }
    return name;
}

// The checks run in order (NUL, '/', the reader's name rule, then the size) and the first failing
// reason is returned. The directory stores each name followed by a zero byte, so an embedded NUL
// would end the name early.
const char* EntryProblem(const std::string& storedName, u64 size) {
    if (storedName.find('\0') != std::string::npos)
        return "name holds a NUL";
    if (storedName.find('/') != std::string::npos)
        return "name holds '/' (stored names separate folders with '\\')";
    if (const char* problem = FilePackStream::NameProblem(storedName.c_str()))
        return problem;
    return FilePackStream::SizeProblem(size);
}

// The name given is the entry at index MaxEntries of the sorted list, the first one past the
// limit.
static std::string TooManyEntries(size_t count, const std::string& first) {
    return std::to_string(count) + " files, but a pack holds at most " +
           std::to_string((int)FilePackStream::MaxEntries) + "; the first left over is " + first;
}

// The size comes from seeking to the end; a failed tellg (-1) returns false. A zero-length file
// gives an empty vector and true without any read.
static bool ReadWholeFile(const fs::path& path, std::vector<u8>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    in.seekg(0, std::ios::beg);
    out.resize((size_t)size);
    if (size > 0 && !in.read((char*)out.data(), size))
        return false;
    return true;
}

bool CollectFolder(const std::string& folder, const std::string& exclude, std::vector<Source>& out,
                   std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "not a folder: " + folder;
        return false;
    }
    // When exclude is empty, or the pack does not exist yet, excluded stays empty and no file is
    // skipped.
    fs::path excluded;
    if (!exclude.empty() && fs::exists(exclude, ec))
        excluded = fs::canonical(exclude, ec);

    out.clear();
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) {
        error = "cannot read folder " + folder + ": " + ec.message();
        return false;
    }
    // increment(ec) is used instead of ++ so that a failing step sets ec rather than throwing; it
    // is checked at the top of the next pass and aborts the whole collection.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            error = "cannot read folder " + folder + ": " + ec.message();
            return false;
        }
        // Only regular files are packed; folders and other kinds of entry are passed over.
        if (!it->is_regular_file(ec))
            continue;
        // equivalent compares file identity, so a pack being written inside the packed folder is
        // never packed into itself.
        if (!excluded.empty() && fs::equivalent(it->path(), excluded, ec))
            continue;
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        // After StoredName a '\' reads as a folder separator, so a file whose own name holds one
        // is refused rather than silently split.
        if (relative.find('\\') != std::string::npos) {
            error = it->path().string() + ": the name holds '\\', which separates folders in a pack";
            return false;
        }
        Source source;
        source.name = StoredName(relative);
        // The size is checked by EntryProblem before the file is read, so a file too large for the
        // reader is refused without being loaded.
        const u64 size = it->file_size(ec);
        if (ec) {
            error = it->path().string() + ": " + ec.message();
            return false;
        }
        if (const char* problem = EntryProblem(source.name, size)) {
            error = it->path().string() + ": " + problem;
            return false;
        }
        if (!ReadWholeFile(it->path(), source.data)) {
            error = "cannot read " + it->path().string();
            return false;
        }
        out.push_back(std::move(source));
    }
    // Sorting by stored name makes the result independent of directory order, and it places
    // duplicates next to each other for the check below.
    std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
    if (out.size() > FilePackStream::MaxEntries) {
        error = folder + ": " + TooManyEntries(out.size(), out[FilePackStream::MaxEntries].name);
        return false;
    }
    // Duplicates come from the lower-casing under "media": "Media/A.png" and "media/a.png" both
    // give "media\a.png".
    for (size_t n = 1; n < out.size(); ++n) {
        if (out[n].name == out[n - 1].name) {
            error = "two files give the entry name " + out[n].name;
            return false;
        }
    }
    return true;
}

// The keystream's discard depends on the stored length, so this must run on the final compressed
// bytes. Because it XORs the keystream, the same call on enciphered bytes gives the plain ones
// back.
void EncipherEntry(std::vector<u8>& stored, const u8* key, i32 keyLength) {
    CipherState state;
    CipherKeySchedule(&state, key, keyLength, PackKey::EntryDiscard((u32)stored.size()));
    CipherXorKeystream(&state, stored.data(), (u32)stored.size());
}

// The pack is the header (kHeaderSize bytes), then the enciphered directory, then dataArea copied
// as it is. Entry offsets therefore count from the pack's first byte, including the header and
// directory.
std::vector<u8> Assemble(const std::vector<u8>& plainDirectory, u32 entryCount,
                         const std::vector<u8>& dataArea, const u8* key, i32 keyLength, u32 level) {
    std::vector<u8> pack(kHeaderSize, 0);
    memcpy(pack.data() + FilePackStream::HeaderSignature, FilePackStream::kSignature,
           FilePackStream::SignatureSize);
    PutU32(pack, FilePackStream::HeaderEntryCount, entryCount);
    PutU32(pack, FilePackStream::HeaderDirectoryLength, (u32)plainDirectory.size());
    // The digest covers the plain directory, before encipherment.
    SHA1 sha;
    sha.Update(plainDirectory.data(), (u32)plainDirectory.size());
    sha.Final();
    sha.GetDigestBytes(pack.data() + FilePackStream::HeaderDigest);
    PutU32(pack, FilePackStream::HeaderLevel, level);

    // A copy is enciphered, so the caller's plain directory stays unchanged.
    std::vector<u8> directory = plainDirectory;
    CipherState state;
    CipherKeySchedule(&state, key, keyLength, PackKey::kDirectoryDiscard);
    CipherXorKeystream(&state, directory.data(), (u32)directory.size());
    pack.insert(pack.end(), directory.begin(), directory.end());
    pack.insert(pack.end(), dataArea.begin(), dataArea.end());
    return pack;
}

bool Build(std::vector<Source> sources, const u8* key, i32 keyLength, std::vector<u8>& out,
           std::string& error, int level) {
    if (key == nullptr || keyLength < 1) {
        error = "no pack key";
        return false;
    }
    // Any level outside zlib's 0..9, including -1, falls back to 9.
    if (level < 0 || level > 9)
        level = 9;
    std::sort(sources.begin(), sources.end(),
              [](const Source& a, const Source& b) { return a.name < b.name; });

    if (sources.size() > FilePackStream::MaxEntries) {
        error = TooManyEntries(sources.size(), sources[FilePackStream::MaxEntries].name);
        return false;
    }
    // The directory size must be known first, because entry offsets start after it. Each record is
    // a length, the name plus NUL, offset, size and stored size; for "a.txt" that is 16 + 6 = 22
    // bytes.
    u64 directorySize = 0;
    for (size_t n = 0; n < sources.size(); ++n) {
        const std::string& name = sources[n].name;
        if (const char* problem = EntryProblem(name, sources[n].data.size())) {
            error = "entry \"" + name + "\": " + problem;
            return false;
        }
        if (n > 0 && name == sources[n - 1].name) {
            error = "duplicate entry name " + name;
            return false;
        }
        directorySize += kEntryFixedSize + name.size() + 1;
    }

    // Each entry's compressed, enciphered bytes are held here until every offset is known.
    std::vector<std::vector<u8>> stored(sources.size());
    u64 offset = kHeaderSize + directorySize;
    std::vector<u8> directory;
    directory.reserve((size_t)directorySize);
    for (size_t n = 0; n < sources.size(); ++n) {
        const Source& source = sources[n];
        // compressBound gives the worst case, and the buffer is shrunk to the real length
        // afterwards. An empty file still yields a short zlib stream.
        uLongf length = compressBound((uLong)source.data.size());
        stored[n].resize(length);
        if (compress2(stored[n].data(), &length, source.data.data(), (uLong)source.data.size(), level) !=
            Z_OK) {
            error = "cannot compress " + source.name;
            return false;
        }
        stored[n].resize(length);
        EncipherEntry(stored[n], key, keyLength);

        AppendU32(directory, (u32)(source.name.size() + 1));
        directory.insert(directory.end(), source.name.begin(), source.name.end());
        directory.push_back(0);
        AppendU32(directory, (u32)offset);
        AppendU32(directory, (u32)source.data.size());
        AppendU32(directory, (u32)stored[n].size());
        offset += stored[n].size();
        // The check follows each entry, so the message names the entry that takes the pack past
        // MaxFileSize.
        if (offset > FilePackStream::MaxFileSize) {
            error = "the pack passes 2 GiB at " + source.name + ", more than the reader opens";
            return false;
        }
    }

    // The data area is the stored entries concatenated in the same sorted order that assigned the
    // directory offsets.
    std::vector<u8> data;
    data.reserve((size_t)(offset - kHeaderSize - directorySize));
    for (const std::vector<u8>& s : stored)
        data.insert(data.end(), s.begin(), s.end());
    out = Assemble(directory, (u32)sources.size(), data, key, keyLength, (u32)level);
    return true;
}

// Writes path + ".tmp", flushes and syncs it, then renames it over path, so an existing pack is
// only ever replaced by a complete file. On failure the temporary file is removed and path is left
// untouched.
bool WriteFileAtomically(const std::string& path, const std::vector<u8>& bytes, std::string& error) {
    std::string temp = path + ".tmp";
    FILE* file = fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + temp + ": " + strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Each call sits left of && so that fflush, fsync and fclose all run even after a failed
    // write, and the file is always closed.
    ok = fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = fclose(file) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + strerror(errno);
        remove(temp.c_str());
        return false;
    }
    return true;
}
}  // namespace PackWriter
