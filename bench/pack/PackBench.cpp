// bench_pack: opens a 20 MB pack and reads every entry through the engine reader
// (file read, decipher, inflate), against zlib's uncompress of the same compressed
// entries already in memory, in one process. Prints both times and their ratio
// (goal: at most 1.3). Three kinds of content are measured on their own and mixed:
// text-like data, sound-like samples, and bytes that no longer compress (PNG, JPEG).
#include "PackWriter.h"
#include "Tessam/FilePack.h"
#include "Tessam/PackKey.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

static std::vector<u8> TextLike(size_t n, u32 seed) {
    static const char* words[] = {
        "<Resource ", "type=\"image\" ", "name=\"", "skater_", "path=\"", "media/",  "ui/",
        "button",     ".png\" ",         "/>\n",    "group",   "Skins",   "cash=\"", "250",
        "\" "};
    std::vector<u8> out;
    u32 x = seed;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 15];
        out.insert(out.end(), w, w + strlen(w));
        if ((x >> 8) % 5 == 0)
            out.push_back((u8)('0' + (x >> 24) % 10));
    }
    out.resize(n);
    return out;
}

static std::vector<u8> SoundLike(size_t n, u32 seed) {
    std::vector<u8> out(n);
    u32 x = seed;
    for (size_t k = 0; k + 1 < n; k += 2) {
        x = x * 1103515245u + 12345u;
        double t = (double)(k / 2) / 22050.0;
        i32 v = (i32)(8000 * sin(2 * 3.14159265 * (220 + seed % 300) * t) + ((i32)(x >> 24) - 128) * 8);
        out[k] = (u8)v;
        out[k + 1] = (u8)(v >> 8);
    }
    return out;
}

static std::vector<u8> Incompressible(size_t n, u32 seed) {
    std::vector<u8> out(n);
    u32 x = seed * 2654435761u + 7;
    for (size_t k = 0; k < n; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[k] = (u8)x;
    }
    return out;
}

struct Result {
    double packSeconds;
    double zlibSeconds;
    size_t packBytes;
    size_t plainBytes;
};

static Result Measure(const char* label, const std::vector<PackWriter::Source>& sources, const u8* key,
                      i32 keyLength) {
    std::vector<u8> bytes;
    std::string error;
    if (!PackWriter::Build(sources, key, keyLength, bytes, error)) {
        fprintf(stderr, "bench_pack: %s\n", error.c_str());
        exit(1);
    }
    std::string path = "/tmp/bench-pack-" + std::to_string(getpid()) + ".pack";
    PackWriter::WriteFileAtomically(path, bytes, error);

    // The baseline's input: each entry's zlib stream, in memory.
    std::vector<std::vector<u8>> compressed;
    size_t plainBytes = 0;
    for (const PackWriter::Source& s : sources) {
        uLongf length = compressBound((uLong)s.data.size());
        std::vector<u8> c(length);
        compress2(c.data(), &length, s.data.data(), (uLong)s.data.size(), 9);
        c.resize(length);
        compressed.push_back(std::move(c));
        plainBytes += s.data.size();
    }

    std::vector<u8> out;
    double bestPack = 1e9, bestZlib = 1e9;
    u64 check = 0;
    for (int round = 0; round < 7; ++round) {
        Clock::time_point start = Clock::now();
        FilePackStream pack;
        if (!pack.Open(FilePath(path.c_str()), key, keyLength)) {
            fprintf(stderr, "bench_pack: %s\n", pack.GetLastError());
            exit(1);
        }
        for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n)) {
            IIOStream* s = pack.CreateStream(FilePath(pack.GetEntry(n).name), StreamModeRead);
            out.resize((size_t)s->GetSize() + 1);
            check += s->Read(out.data(), (u32)s->GetSize());
            pack.CloseStream(s);
        }
        pack.Close();
        bestPack = std::min(bestPack, std::chrono::duration<double>(Clock::now() - start).count());

        start = Clock::now();
        for (size_t n = 0; n < compressed.size(); ++n) {
            // Fresh output buffers, as the reader allocates one per entry.
            std::vector<u8> plain(sources[n].data.size() + 1);
            uLongf length = (uLongf)sources[n].data.size();
            uncompress(plain.data(), &length, compressed[n].data(), (uLong)compressed[n].size());
            check += length;
        }
        bestZlib = std::min(bestZlib, std::chrono::duration<double>(Clock::now() - start).count());
    }
    unlink(path.c_str());
    if (check == 0)
        printf("(nothing read)\n");
    printf("%-16s pack %6.1f MB  plain %6.1f MB  engine %7.2f ms  zlib %7.2f ms  ratio %.2f\n", label,
           bytes.size() / 1e6, plainBytes / 1e6, bestPack * 1e3, bestZlib * 1e3, bestPack / bestZlib);
    return {bestPack, bestZlib, bytes.size(), plainBytes};
}

// Entries of one kind until the pack holds about target bytes.
static std::vector<PackWriter::Source> Fill(std::vector<u8> (*make)(size_t, u32), size_t target,
                                            double ratio) {
    std::vector<PackWriter::Source> out;
    size_t stored = 0;
    for (u32 n = 0; stored < target; ++n) {
        size_t size = 64 * 1024 + (n * 7919 % 9) * 96 * 1024;
        out.push_back({"media\\bench\\" + std::to_string(n) + ".bin", make(size, n + 1)});
        stored += (size_t)(size / ratio);
    }
    return out;
}

int main() {
    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::Build(key, sizeof(key));
    const size_t target = 20 * 1000 * 1000;

    std::vector<PackWriter::Source> text = Fill(TextLike, target, 5.5);
    std::vector<PackWriter::Source> sound = Fill(SoundLike, target, 1.05);
    std::vector<PackWriter::Source> packed = Fill(Incompressible, target, 1.0);
    // The mix: a third of the pack each.
    std::vector<PackWriter::Source> mix;
    for (auto* kind : {&text, &sound, &packed}) {
        size_t stored = 0;
        for (const PackWriter::Source& s : *kind) {
            if (stored > target / 3)
                break;
            mix.push_back({s.name + "." + std::to_string(mix.size()), s.data});
            stored += kind == &text    ? (size_t)(s.data.size() / 5.5)
                      : kind == &sound ? (size_t)(s.data.size() / 1.05)
                                       : s.data.size();
        }
    }

    printf("Reading every entry of a 20 MB pack (best of 7) against zlib uncompress of the same data\n");
    Measure("text-like", text, key, keyLength);
    Measure("sound-like", sound, key, keyLength);
    Measure("incompressible", packed, key, keyLength);
    Result r = Measure("mixed", mix, key, keyLength);
    printf("ratio %.2f (goal 1.30)\n", r.packSeconds / r.zlibSeconds);
    return 0;
}
