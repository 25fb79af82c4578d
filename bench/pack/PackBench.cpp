// bench_pack: opens a 20 MB pack and reads every entry through the engine reader
// (file read, decipher, inflate), against zlib's uncompress of the same compressed
// streams already in memory, in one process, through the fair harness (bench/fair):
// interleaved rounds, best and median, the ratio, and both sides' entry count, plain and
// stored bytes and an order-free checksum of the plain bytes compared (hashing is not timed).
// Three kinds of content are measured on their own and mixed: text-like data, sound-like
// samples, and bytes that no longer compress (PNG, JPEG). Then the keystream alone.
//   build/bench/pack/bench_pack [rounds]
#include "FairBench.h"
#include "PackWriter.h"
#include "Tessam/Cipher.h"
#include "Tessam/FilePack.h"
#include "Tessam/PackKey.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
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

// Order-free checksum of one entry's bytes (the pack keeps its entries sorted by name).
static u64 EntryHash(const u8* p, size_t n) {
    u64 h = 1469598103934665603ull ^ n;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        u64 w;
        memcpy(&w, p + k, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    for (; k < n; ++k)
        h = (h ^ p[k]) * 1099511628211ull;
    return h;
}

static FairResult Measure(const char* label, const std::vector<PackWriter::Source>& sources, const u8* key,
                          i32 keyLength, int rounds) {
    std::vector<u8> bytes;
    std::string error;
    if (!PackWriter::Build(sources, key, keyLength, bytes, error)) {
        fprintf(stderr, "bench_pack: %s\n", error.c_str());
        exit(1);
    }
    std::string path = "/tmp/bench-pack-" + std::to_string(getpid()) + ".pack";
    PackWriter::WriteFileAtomically(path, bytes, error);

    // The peer's input: each entry's zlib stream in memory, made as the pack writer makes it
    // (level 9), so both sides inflate the very same streams; the stored sizes are compared.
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

    std::string title = std::string("pack read ") + label + ": FilePackStream / zlib uncompress";
    FairResult r = FairBench(title, {"entries", "plain bytes", "stored bytes", "checksum"}, "<= 1.25")
                       .Run(
                           rounds,
                           [&](FairStopwatch& watch) {
                               FairOutcome out;
                               FilePackStream pack;
                               if (!pack.Open(FilePath(path.c_str()), key, keyLength)) {
                                   fprintf(stderr, "bench_pack: %s\n", pack.GetLastError());
                                   exit(1);
                               }
                               for (i32 n = pack.FirstEntry(); n != -1; n = pack.NextEntry(n)) {
                                   const PackEntry& entry = pack.GetEntry(n);
                                   IIOStream* s = pack.CreateStream(FilePath(entry.name), StreamModeRead);
                                   watch.Pause();
                                   out.values[0] += 1;
                                   out.values[1] += entry.data.GetCount();
                                   out.values[2] += entry.storedSize;
                                   out.values[3] +=
                                       EntryHash(entry.data.GetData(), (size_t)entry.data.GetCount());
                                   watch.Resume();
                                   pack.CloseStream(s);
                               }
                               pack.Close();
                               return out;
                           },
                           [&](FairStopwatch& watch) {
                               FairOutcome out;
                               for (size_t n = 0; n < compressed.size(); ++n) {
                                   // A fresh output buffer per entry, as the reader allocates one.
                                   std::vector<u8> plain(sources[n].data.size());
                                   uLongf length = (uLongf)plain.size();
                                   if (uncompress(plain.data(), &length, compressed[n].data(),
                                                  (uLong)compressed[n].size()) != Z_OK)
                                       return FairOutcome{};
                                   watch.Pause();
                                   out.values[0] += 1;
                                   out.values[1] += length;
                                   out.values[2] += compressed[n].size();
                                   out.values[3] += EntryHash(plain.data(), length);
                                   watch.Resume();
                               }
                               return out;
                           });
    unlink(path.c_str());
    printf("  pack %.1f MB, plain %.1f MB\n", bytes.size() / 1e6, plainBytes / 1e6);
    return r;
}

// The generator written plainly, a byte at a time on the state's own table: the keystream's
// peer, so the engine loop's gain is measured in the same process on the same data.
static void PlainKeystream(CipherState* state, u8* data, u32 length) {
    u32* S = state->S;
    u32 i = state->i & 0xFF, j = state->j & 0xFF;
    for (u32 n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        u32 si = S[i];
        j = (j + si) & 0xFF;
        u32 sj = S[j];
        S[i] = sj;
        S[j] = si;
        data[n] = (u8)(data[n] ^ S[(si + sj) & 0xFF]);
    }
    state->i = i;
    state->j = j;
}

// The keystream alone over 16 MiB: how much of the reader's time deciphering takes.
static void MeasureCipher(const u8* key, i32 keyLength, int rounds) {
    const std::vector<u8> original = Incompressible(16 << 20, 3);
    std::vector<u8> data;
    CipherState keyed;
    CipherKeySchedule(&keyed, key, keyLength, PackKey::kDirectoryDiscard);
    auto run = [&](FairStopwatch& watch, void (*xorKeystream)(CipherState*, u8*, u32)) {
        watch.Pause();
        data = original;
        CipherState state = keyed;
        watch.Resume();
        xorKeystream(&state, data.data(), (u32)data.size());
        watch.Pause();
        return FairOutcome{{data.size(), EntryHash(data.data(), data.size()), state.i, state.j}};
    };
    FairResult r =
        FairBench("keystream 16 MiB: CipherXorKeystream / plain loop", {"bytes", "checksum", "i", "j"})
            .Run(
                rounds, [&](FairStopwatch& watch) { return run(watch, CipherXorKeystream); },
                [&](FairStopwatch& watch) { return run(watch, PlainKeystream); });
    printf("  engine keystream: %.1f MB/s (%.2f ns a byte)\n", original.size() / r.ours.best / 1e6,
           r.ours.best * 1e9 / original.size());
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

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 9;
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

    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    printf(
        "Reading every entry of a 20 MB pack against zlib uncompress of the same streams, %d interleaved\n"
        "rounds; allocator: glibc M_MMAP_MAX=0, M_TRIM_THRESHOLD=1 GiB for both sides\n\n",
        rounds);
    Measure("text-like", text, key, keyLength, rounds);
    Measure("sound-like", sound, key, keyLength, rounds);
    Measure("incompressible", packed, key, keyLength, rounds);
    Measure("mixed", mix, key, keyLength, rounds);
    MeasureCipher(key, keyLength, rounds);
    return 0;
}
