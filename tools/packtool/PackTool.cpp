// packtool: makes the game's packed resource file and looks inside one.
//   packtool build <folder> <pack>     every file under folder; names use '\' and are
//                                      lower-cased below "media"; PNG pictures are stored
//                                      raw (RawPicture.h); same folder, same bytes
//   packtool list <pack>               name, size, stored size per entry
//   packtool extract <pack> <folder>   every entry into folder; an entry whose name could
//                                      leave the folder, or that does not read, is skipped
//   packtool verify <pack>             directory digest, and every entry inflates
// Exits 0 on success, 1 otherwise with one line on standard error for each failure
// (a bad entry does not stop the others). The key is never printed.
#include "PackWriter.h"
#include "RawPicture.h"

#include "Tessam/FilePack.h"
#include "Tessam/PackKey.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static int Usage() {
    fprintf(
        stderr,
        "usage: packtool build <folder> <pack> | list <pack> | extract <pack> <folder> | verify <pack>\n");
    return 2;
}

static int Error(const std::string& message) {
    fprintf(stderr, "packtool: %s\n", message.c_str());
    return 1;
}

static bool GetKey(std::vector<u8>& key) {
    key.resize(PackKey::kMaxKeyLength);
    i32 length = PackKey::Build(key.data(), (i32)key.size());
    key.resize(length > 0 ? (size_t)length : 0);
    return length > 0;
}

static bool OpenPack(FilePackStream& pack, const char* path, std::string& error) {
    std::vector<u8> key;
    if (!GetKey(key)) {
        error = std::string(PackKey::kEnvironmentName) + " is not a hex key";
        return false;
    }
    if (!pack.Open(FilePath(path), key.data(), (i32)key.size())) {
        error = pack.GetLastError();
        return false;
    }
    return true;
}

// One entry checked, and written under extractTo when given; false with the reason.
static bool CheckEntry(FilePackStream& pack, const PackEntry& e, const char* extractTo,
                       std::string& problem) {
    // Stored names come from the pack: one that could land outside the target folder is
    // never written.
    const char* unsafe = extractTo ? FilePackStream::NameProblem(e.name) : nullptr;
    if (unsafe != nullptr) {
        problem = std::string(e.name) + ": unsafe entry name (" + unsafe + "), skipped";
        return false;
    }
    IIOStream* stream = pack.CreateStream(FilePath(e.name), StreamModeRead);
    if (stream == nullptr) {
        problem = pack.GetLastError();
        if (extractTo)
            problem += ", skipped";
        return false;
    }
    bool ok = true;
    if (extractTo) {
        std::string relative = e.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        fs::path target = fs::path(extractTo) / relative;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::vector<u8> data(e.size);
        u32 got = e.size ? stream->Read(data.data(), e.size) : 0;
        FILE* out = fopen(target.c_str(), "wb");
        ok = out && got == e.size && (e.size == 0 || fwrite(data.data(), 1, e.size, out) == e.size);
        if (out && fclose(out) != 0)
            ok = false;
        if (!ok)
            problem = "cannot write " + target.string() + ", skipped";
    }
    pack.CloseStream(stream);
    return ok;
}

static int Build(const char* folder, const char* packPath) {
    std::vector<u8> key;
    if (!GetKey(key))
        return Error(std::string(PackKey::kEnvironmentName) + " is not a hex key");
    std::vector<PackWriter::Source> sources;
    std::string error;
    if (!PackWriter::CollectFolder(folder, packPath, sources, error))
        return Error(error);
    for (PackWriter::Source& source : sources) {
        if (!RawPicture::IsPicture(source.name, source.data))
            continue;
        std::vector<u8> raw;
        if (!RawPicture::FromPng(source.name, source.data, raw, error))
            return Error(source.name + ": " + error);
        source.data = std::move(raw);
    }
    std::vector<u8> bytes;
    if (!PackWriter::Build(std::move(sources), key.data(), (i32)key.size(), bytes, error))
        return Error(error);
    if (!PackWriter::WriteFileAtomically(packPath, bytes, error))
        return Error(error);
    return 0;
}

static int List(const char* packPath) {
    FilePackStream pack;
    std::string error;
    if (!OpenPack(pack, packPath, error))
        return Error(error);
    for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n)) {
        const PackEntry& e = pack.GetEntry(n);
        printf("%s\t%u\t%u\n", e.name, e.size, e.storedSize);
    }
    pack.Close();
    return 0;
}

static int Verify(const char* packPath, const char* extractTo) {
    FilePackStream pack;
    std::string error;
    if (!OpenPack(pack, packPath, error))
        return Error(error);
    // Every entry is tried: a bad one gets its line and the rest are still checked or written.
    int entries = 0, bad = 0;
    for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n)) {
        std::string problem;
        if (CheckEntry(pack, pack.GetEntry(n), extractTo, problem)) {
            ++entries;
        } else {
            Error(problem);
            ++bad;
        }
    }
    pack.Close();
    if (bad > 0)
        return 1;
    if (!extractTo)
        printf("%s: %d entries, digest and data good\n", packPath, entries);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    std::string command = argv[1];
    if (command == "build" && argc == 4)
        return Build(argv[2], argv[3]);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "verify" && argc == 3)
        return Verify(argv[2], nullptr);
    if (command == "extract" && argc == 4)
        return Verify(argv[2], argv[3]);
    return Usage();
}
