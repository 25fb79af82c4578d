// Tests of the pack tool: build, list, extract and verify.
#include "PackFixture.h"

#include "RawPicture.h"
#include "Tessam/Cipher.h"
#include "Tessam/PackKey.h"
#include "Tessam/SHA1.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {
// A PNG of w x h RGBA pixels: one IDAT, every row unfiltered.
std::vector<u8> RgbaPng(const u8* rgba, u32 w, u32 h) {
    std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&out](const char* type, const std::vector<u8>& body) {
        u8 length[4] = {u8(body.size() >> 24), u8(body.size() >> 16), u8(body.size() >> 8), u8(body.size())};
        out.insert(out.end(), length, length + 4);
        size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
        for (int k = 3; k >= 0; --k)
            out.push_back(u8(crc >> (8 * k)));
    };
    chunk("IHDR", {0, 0, 0, u8(w), 0, 0, 0, u8(h), 8, 6, 0, 0, 0});
    std::vector<u8> rows;
    for (u32 y = 0; y < h; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), rgba + y * w * 4, rgba + (y + 1) * w * 4);
    }
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<u8> packed(size);
    compress(packed.data(), &size, rows.data(), uLong(rows.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}
}  // namespace

class PackToolTest : public PackFixture {
protected:
    struct Result {
        int code;
        std::string out;
        std::string err;
    };

    Result Run(const std::string& arguments, const std::string& environment = "") {
        std::string errPath = At("stderr.txt");
        std::string command = environment + " '" PACKTOOL_PATH "' " + arguments + " 2>'" + errPath + "'";
        Result r{-1, "", ""};
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
            r.out.append(buf, n);
        int status = pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::vector<u8> err = ReadBytes(errPath);
        r.err.assign(err.begin(), err.end());
        return r;
    }

    void MakeFile(const std::string& relative, const std::vector<u8>& bytes) {
        fs::path p = fs::path(At("src")) / relative;
        fs::create_directories(p.parent_path());
        WriteBytes(p.string(), bytes);
    }

    void MakeTree() {
        MakeFile("media/Fonts/Big.PNG", Pattern(20000, 1));
        MakeFile("media/Locale/French/Strings.XML", Text("<Strings/>"));
        MakeFile("media/sound/1355168291.bnk", Pattern(999, 2));
        MakeFile("media/empty.raw", {});
        MakeFile("Info/ReadMe.TXT", Text("kept as it is"));
    }
};

// The writer's bytes read field by field, without the engine's reader: the reader and the
// writer must not drift together away from the file format.
TEST_F(PackToolTest, WrittenPackFollowsTheFileFormat) {
    const std::vector<PackWriter::Source> sources = {
        {"media\\b.txt", Text("second")},
        {"media\\a.bin", Pattern(3000, 4)},
    };
    std::vector<u8> pack;
    std::string error;
    ASSERT_TRUE(PackWriter::Build(sources, key.data(), (i32)key.size(), pack, error, 6)) << error;
    auto u32At = [&](size_t at) {
        return (u32)pack[at] | ((u32)pack[at + 1] << 8) | ((u32)pack[at + 2] << 16) |
               ((u32)pack[at + 3] << 24);
    };
    ASSERT_GE(pack.size(), 76u);
    EXPECT_EQ(u32At(16), 2u);
    EXPECT_EQ(u32At(68), 6u);
    const u32 directoryLength = u32At(20);
    ASSERT_LE(76u + directoryLength, pack.size());

    std::vector<u8> directory(pack.begin() + 76, pack.begin() + 76 + directoryLength);
    CipherState state;
    ASSERT_TRUE(CipherKeySchedule(&state, key.data(), (i32)key.size(), PackKey::kDirectoryDiscard));
    CipherXorKeystream(&state, directory.data(), directoryLength);
    SHA1 sha;
    sha.Reset();
    sha.Update(directory.data(), directoryLength);
    sha.Final();
    u8 digest[20];
    sha.GetDigestBytes(digest);
    EXPECT_TRUE(std::equal(digest, digest + 20, pack.begin() + 44));

    // Entries back to back: nameLength, name and its NUL, offset, size, storedSize.
    std::map<std::string, std::vector<u8>> found;
    size_t at = 0;
    for (int n = 0; n < 2; ++n) {
        ASSERT_LE(at + 16, directory.size());
        auto field = [&](size_t k) {
            return (u32)directory[k] | ((u32)directory[k + 1] << 8) | ((u32)directory[k + 2] << 16) |
                   ((u32)directory[k + 3] << 24);
        };
        const u32 nameLength = field(at);
        ASSERT_LE(at + 16 + nameLength, directory.size());
        ASSERT_EQ(directory[at + 4 + nameLength - 1], 0);
        std::string name((const char*)directory.data() + at + 4);
        const u32 offset = field(at + 4 + nameLength);
        const u32 size = field(at + 8 + nameLength);
        const u32 storedSize = field(at + 12 + nameLength);
        at += 16 + nameLength;
        ASSERT_LE((u64)offset + storedSize, pack.size()) << name;

        // Each entry on its own keystream: the directory's drop plus its stored size modulo a power of two.
        std::vector<u8> stored(pack.begin() + offset, pack.begin() + offset + storedSize);
        ASSERT_TRUE(
            CipherKeySchedule(&state, key.data(), (i32)key.size(),
                              PackKey::kDirectoryDiscard + storedSize % PackKey::kEntryDiscardModulus));
        CipherXorKeystream(&state, stored.data(), storedSize);
        std::vector<u8> plain(size + 1);
        uLongf plainLength = (uLongf)plain.size();
        ASSERT_EQ(uncompress(plain.data(), &plainLength, stored.data(), storedSize), Z_OK) << name;
        ASSERT_EQ(plainLength, size) << name;
        plain.resize(size);
        found[name] = plain;
    }
    EXPECT_EQ(at, directory.size());
    EXPECT_EQ(found["media\\a.bin"], sources[1].data);
    EXPECT_EQ(found["media\\b.txt"], sources[0].data);
}

TEST_F(PackToolTest, BuildThenEngineReadsEveryFile) {
    MakeTree();
    std::string pack = At("out.pack");
    Result r = Run("build '" + At("src") + "' '" + pack + "'");
    ASSERT_EQ(r.code, 0) << r.err;

    FilePackStream reader;
    ASSERT_TRUE(reader.Open(FilePath(pack.c_str()), key.data(), (i32)key.size())) << reader.GetLastError();
    struct Expect {
        const char* name;
        std::vector<u8> data;
    };
    const Expect expected[] = {
        {"Info\\ReadMe.TXT", Text("kept as it is")},
        {"media\\empty.raw", {}},
        {"media\\fonts\\big.png", Pattern(20000, 1)},
        {"media\\locale\\french\\strings.xml", Text("<Strings/>")},
        {"media\\sound\\1355168291.bnk", Pattern(999, 2)},
    };
    ASSERT_EQ(reader.GetEntryCount(), 5);
    i32 index = reader.FirstEntry();
    for (const Expect& e : expected) {
        ASSERT_NE(index, -1);
        EXPECT_STREQ(reader.GetEntry(index).name, e.name);  // sorted
        index = reader.NextEntry(index);
        IIOStream* s = reader.CreateStream(FilePath(e.name), StreamModeRead);
        ASSERT_NE(s, nullptr) << e.name << ": " << reader.GetLastError();
        EXPECT_EQ(ReadAll(s), e.data) << e.name;
        reader.CloseStream(s);
    }
    reader.Close();

    r = Run("list '" + pack + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("media\\fonts\\big.png\t20000\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("media\\empty.raw\t0\t"), std::string::npos) << r.out;

    r = Run("verify '" + pack + "'");
    EXPECT_EQ(r.code, 0) << r.err;
}

// PNG pictures are stored raw: 8-bit RGBA, or RGBA4444 for the fonts; a broken PNG stops the build.
TEST_F(PackToolTest, PicturesAreStoredRawAndFontsInSixteenBits) {
    // 4 x 2 RGBA with soft values.
    std::vector<u8> rgba;
    for (int i = 0; i < 8; ++i)
        rgba.insert(rgba.end(), {u8(i * 30), u8(255 - i * 20), u8(i * 7), u8(100 + i * 19)});
    std::vector<u8> pngBytes = RgbaPng(rgba.data(), 4, 2);
    fs::create_directories(At("src/media/fonts"));
    fs::create_directories(At("src/media/game"));
    WriteBytes(At("src/media/game/art.png"), pngBytes);
    WriteBytes(At("src/media/fonts/letters.png"), pngBytes);
    std::string pack = At("out.pack");
    Result r = Run("build '" + At("src") + "' '" + pack + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    FilePackStream reader;
    ASSERT_TRUE(reader.Open(FilePath(pack.c_str()), key.data(), (i32)key.size())) << reader.GetLastError();
    struct Case {
        const char* entry;
        size_t pixelBytes;
        int tolerance;
    };
    for (Case c : {Case{"media\\game\\art.png", 4, 0}, Case{"media\\fonts\\letters.png", 2, 8}}) {
        IIOStream* s = reader.CreateStream(FilePath(c.entry), StreamModeRead);
        ASSERT_NE(s, nullptr) << c.entry;
        std::vector<u8> stored = ReadAll(s);
        reader.CloseStream(s);
        EXPECT_EQ(stored.size(), RawPicture::kHeaderSize + 8 * c.pixelBytes) << c.entry;
        u32 w = 0, h = 0;
        std::vector<u8> back;
        ASSERT_TRUE(RawPicture::Read(stored, &w, &h, &back)) << c.entry;
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(h, 2u);
        ASSERT_EQ(back.size(), rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i)
            ASSERT_LE(std::abs(int(back[i]) - int(rgba[i])), c.tolerance) << c.entry << " byte " << i;
    }
    reader.Close();

    pngBytes.resize(40);  // the signature and a cut header
    WriteBytes(At("src/media/game/art.png"), pngBytes);
    r = Run("build '" + At("src") + "' '" + pack + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("media\\game\\art.png: not a picture that decodes"), std::string::npos) << r.err;
}

// Pictures with no transparency (the backdrops) are kept in 16 bits, RGB565 with an ordered
// dither: every pixel stays within one step of its colour, and a flat area keeps its level on
// average, so a smooth gradient does not break into bands of 8 levels. Of the transparent ones,
// the flat-coloured sprite sheets are kept in RGBA4444 and the skin cards in dithered RGBA4444;
// the rest stay at 8 bits.
TEST(RawPicture, PicturesAreKeptInSixteenBitsWhereTheyShowNoBands) {
    struct Choice {
        const char* name;
        u8 lastAlpha;
        RawPicture::Pixels pixels;
    };
    for (Choice c : {Choice{"media\\game\\back.png", 255, RawPicture::Pixels::RGB565},
                     Choice{"media\\game\\back.png", 254, RawPicture::Pixels::RGBA8888},
                     Choice{"media\\fonts\\back.png", 255, RawPicture::Pixels::RGBA4444},
                     // sprite sheets of flat colours, and the skin cards with a dither
                     Choice{"media\\skins\\skin3\\skater.png", 254, RawPicture::Pixels::RGBA4444},
                     Choice{"media\\game\\stadium_skater.png", 0, RawPicture::Pixels::RGBA4444},
                     Choice{"media\\game\\people.png", 254, RawPicture::Pixels::RGBA4444},
                     Choice{"media\\game\\skins.png", 254, RawPicture::Pixels::RGBA4444Dithered},
                     // an opaque sheet is still a backdrop; a near name is not a sheet
                     Choice{"media\\game\\people.png", 255, RawPicture::Pixels::RGB565},
                     Choice{"media\\game\\mypeople.png", 254, RawPicture::Pixels::RGBA8888},
                     Choice{"media\\skins\\skin3\\hp.png", 254, RawPicture::Pixels::RGBA8888}}) {
        std::vector<u8> rgba(4 * 4 * 4, 255);
        rgba.back() = c.lastAlpha;
        EXPECT_EQ(RawPicture::PixelsFor(c.name, rgba.data(), 4, 4), c.pixels)
            << c.name << " " << int(c.lastAlpha);
    }
    // Dithered pixels: each within one step of its colour, and a flat area keeps its level on
    // average. The skin cards' alpha is rounded, not dithered: one level over the whole area.
    struct Dithered {
        RawPicture::Pixels pixels;
        int step[3];  // one step of the colour channels' levels
        u8 alpha, alphaBack;
    };
    for (Dithered d : {Dithered{RawPicture::Pixels::RGB565, {9, 5, 9}, 255, 255},
                       Dithered{RawPicture::Pixels::RGBA4444Dithered, {17, 17, 17}, 100, 102}}) {
        for (int v : {0, 3, 17, 40, 100, 128, 131, 200, 254, 255}) {
            SCOPED_TRACE(testing::Message() << v << (d.alpha == 255 ? " RGB565" : " RGBA4444"));
            // 4 x 4 of one colour: red v, green v / 2 + 1, blue 255 - v.
            const u8 colour[3] = {u8(v), u8(v / 2 + 1), u8(255 - v)};
            std::vector<u8> rgba;
            for (int i = 0; i < 16; ++i)
                rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], d.alpha});
            std::vector<u8> raw = RawPicture::Container(rgba.data(), 4, 4, d.pixels);
            ASSERT_EQ(raw.size(), RawPicture::kHeaderSize + 16 * 2);
            u32 w = 0, h = 0;
            std::vector<u8> back;
            ASSERT_TRUE(RawPicture::Read(raw, &w, &h, &back));
            ASSERT_EQ(back.size(), rgba.size());
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int i = 0; i < 16; ++i) {
                    const int got = back[size_t(i) * 4 + size_t(ch)];
                    EXPECT_LE(std::abs(got - colour[ch]), d.step[ch]) << "channel " << ch << " pixel " << i;
                    sum += got;
                }
                EXPECT_LE(std::abs(sum - 16 * colour[ch]), 16 * 1.5) << "channel " << ch;
            }
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(back[size_t(i) * 4 + 3], d.alphaBack);
        }
    }
}

TEST_F(PackToolTest, SameFolderGivesSameBytes) {
    MakeTree();
    ASSERT_EQ(Run("build '" + At("src") + "' '" + At("one.pack") + "'").code, 0);
    // New time stamps and a different creation order change nothing.
    fs::remove(At("src/media/Fonts/Big.PNG"));
    MakeFile("media/Zeta.bin", Text("z"));
    MakeFile("media/Fonts/Big.PNG", Pattern(20000, 1));
    fs::remove(At("src/media/Zeta.bin"));
    ASSERT_EQ(Run("build '" + At("src") + "' '" + At("two.pack") + "'").code, 0);
    EXPECT_EQ(ReadBytes(At("one.pack")), ReadBytes(At("two.pack")));
}

TEST_F(PackToolTest, PackInsideTheFolderIsLeftOut) {
    MakeTree();
    std::string pack = At("src/media/media_ios.pack");
    ASSERT_EQ(Run("build '" + At("src") + "' '" + pack + "'").code, 0);
    std::vector<u8> first = ReadBytes(pack);
    ASSERT_EQ(Run("build '" + At("src") + "' '" + pack + "'").code, 0);
    EXPECT_EQ(ReadBytes(pack), first);
    FilePackStream reader;
    ASSERT_TRUE(reader.Open(FilePath(pack.c_str()), key.data(), (i32)key.size()));
    EXPECT_FALSE(reader.Exists(FilePath("media/media_ios.pack")));
    EXPECT_EQ(reader.GetEntryCount(), 5);
}

TEST_F(PackToolTest, ExtractRestoresTheTree) {
    MakeTree();
    std::string pack = At("out.pack");
    ASSERT_EQ(Run("build '" + At("src") + "' '" + pack + "'").code, 0);
    Result r = Run("extract '" + pack + "' '" + At("x") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes(At("x/media/fonts/big.png")), Pattern(20000, 1));
    EXPECT_EQ(ReadBytes(At("x/Info/ReadMe.TXT")), Text("kept as it is"));
    EXPECT_TRUE(fs::is_regular_file(At("x/media/empty.raw")));
    EXPECT_EQ(fs::file_size(At("x/media/empty.raw")), 0u);
}

TEST_F(PackToolTest, BadPacksFailWithOneLine) {
    MakeTree();
    std::string pack = At("out.pack");
    ASSERT_EQ(Run("build '" + At("src") + "' '" + pack + "'").code, 0);
    std::vector<u8> bytes = ReadBytes(pack);
    WriteBytes(At("short.pack"), std::vector<u8>(bytes.begin(), bytes.begin() + 40));
    std::vector<u8> flipped = bytes;
    flipped[bytes.size() - 10] ^= 0xFF;  // inside the last entry's data
    WriteBytes(At("flipped.pack"), flipped);

    for (const char* name : {"short.pack", "flipped.pack", "missing.pack"}) {
        for (const char* command : {"verify", "list"}) {
            Result r = Run(std::string(command) + " '" + At(name) + "'");
            if (std::string(command) == "list" && std::string(name) == "flipped.pack") {
                EXPECT_EQ(r.code, 0);  // the directory is sound; list does not inflate
                continue;
            }
            EXPECT_EQ(r.code, 1) << command << " " << name;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.rfind("packtool: ", 0), 0u) << r.err;
        }
    }
    EXPECT_EQ(Run("extract '" + At("flipped.pack") + "' '" + At("y") + "'").code, 1);
    EXPECT_NE(Run("frobnicate").code, 0);
}

TEST_F(PackToolTest, NamesThatCollideAfterLowerCasingAreRefused) {
    MakeFile("media/A.png", Text("1"));
    MakeFile("media/a.PNG", Text("2"));
    Result r = Run("build '" + At("src") + "' '" + At("out.pack") + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("media\\a.png"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(At("out.pack")));
}

// A pack made elsewhere may hold names that would leave the folder: extract skips each
// with a line naming it, still writes every other entry (':' is an ordinary byte), and
// exits 1.
TEST_F(PackToolTest, ExtractSkipsUnsafeNamesAndWritesTheRest) {
    const char* const unsafe[] = {"media\\..\\..\\evil.txt", "\\abs.txt",         "/abs2.txt", "..",
                                  "media\\\\twice.txt",      "media\\.\\dot.txt", "media\\"};
    CraftedPack crafted;
    crafted.AddFile("media\\man\\File::Spec.3pm", Text("colons"), key);
    for (const char* name : unsafe)
        crafted.AddFile(name, Text("x"), key);
    crafted.AddFile("media\\z.txt", Text("last"), key);
    WriteBytes(At("evil.pack"), crafted.Finish(key));
    fs::create_directories(At("x"));

    Result r = Run("extract '" + At("evil.pack") + "' '" + At("x") + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), (long)std::size(unsafe)) << r.err;
    for (const char* name : unsafe)
        EXPECT_NE(r.err.find(std::string(name) + ": unsafe entry name"), std::string::npos) << name << "\n"
                                                                                            << r.err;
    EXPECT_EQ(ReadBytes(At("x/media/man/File::Spec.3pm")), Text("colons"));
    EXPECT_EQ(ReadBytes(At("x/media/z.txt")), Text("last"));
    EXPECT_FALSE(fs::exists(At("evil.txt")));
    EXPECT_FALSE(fs::exists(At("x/media/twice.txt")));
    EXPECT_FALSE(fs::exists(At("x/media/dot.txt")));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists("/abs2.txt"));
}

// A real folder with names that are unusual but fine (':' as in manual pages) packs and
// comes back out; a file whose name holds '\\', the pack's separator, is refused by name.
TEST_F(PackToolTest, FolderNamesRoundTripOrAreRefusedByName) {
    MakeFile("man/man3/File::Spec.3pm.gz", Pattern(500, 5));
    MakeFile("doc/a b/..hidden", Text("dots"));
    ASSERT_EQ(Run("build '" + At("src") + "' '" + At("ok.pack") + "'").code, 0);
    Result r = Run("extract '" + At("ok.pack") + "' '" + At("x") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadBytes(At("x/man/man3/File::Spec.3pm.gz")), Pattern(500, 5));
    EXPECT_EQ(ReadBytes(At("x/doc/a b/..hidden")), Text("dots"));

    MakeFile("doc/back\\slash.txt", Text("b"));
    r = Run("build '" + At("src") + "' '" + At("bad.pack") + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("back\\slash.txt: the name holds '\\'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(At("bad.pack")));
}

// Whatever the writer lets through, the reader takes: names by the reader's rule, sizes
// up to its largest entry. Checked through the writer's check, without 2 GiB of data.
TEST_F(PackToolTest, WriterRefusesWhatTheReaderWouldRefuse) {
    struct Case {
        std::string name;
        u64 size;
        const char* problem;  // a piece of the reason, or null when the entry is fine
    };
    const Case cases[] = {
        {"media\\man\\File::Spec.3pm", 10, nullptr},
        {"media\\big.bin", FilePackStream::MaxEntrySize, nullptr},
        {"media\\big.bin", (u64)FilePackStream::MaxEntrySize + 1, "2 GiB"},
        {"media\\huge.bin", 5ull << 30, "2 GiB"},
        {"", 0, "empty"},
        {"media/a.txt", 0, "'/'"},
        {"media\\..\\a.txt", 0, ".."},
        {"\\a.txt", 0, "absolute"},
        {"media\\\\a.txt", 0, "empty part"},
        {std::string("a\0b", 3), 0, "NUL"},
    };
    for (const Case& c : cases) {
        const char* problem = PackWriter::EntryProblem(c.name, c.size);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, nullptr) << c.name << ": " << problem;
            continue;
        }
        ASSERT_NE(problem, nullptr) << c.name << " " << c.size;
        EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.name << ": " << problem;

        // Build refuses the same entries, naming them (sizes past 2 GiB are not built here).
        if (c.size > 0)
            continue;
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(PackWriter::Build({{"media\\good.txt", Text("g")}, {c.name, {}}}, key.data(),
                                       (i32)key.size(), bytes, error));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

TEST_F(PackToolTest, WriterStopsAtTheLargestEntryCount) {
    std::vector<PackWriter::Source> sources(FilePackStream::MaxEntries + 1);
    for (size_t n = 0; n < sources.size(); ++n) {
        char name[32];
        snprintf(name, sizeof(name), "f%06zu", n);
        sources[n].name = name;
    }
    std::vector<u8> bytes;
    std::string error;
    EXPECT_FALSE(PackWriter::Build(sources, key.data(), (i32)key.size(), bytes, error, 0));
    EXPECT_NE(error.find("65536 files"), std::string::npos) << error;
    EXPECT_NE(error.find("f065535"), std::string::npos) << error;

    // One fewer is the largest pack the reader opens.
    sources.pop_back();
    ASSERT_TRUE(PackWriter::Build(sources, key.data(), (i32)key.size(), bytes, error, 0)) << error;
    WriteBytes(At("full.pack"), bytes);
    FilePackStream reader;
    ASSERT_TRUE(reader.Open(FilePath(At("full.pack").c_str()), key.data(), (i32)key.size()))
        << reader.GetLastError();
    EXPECT_EQ(reader.GetEntryCount(), (i32)FilePackStream::MaxEntries);
    EXPECT_TRUE(reader.Exists(FilePath("f065534")));
}

TEST_F(PackToolTest, KeyComesFromTheSetting) {
    MakeTree();
    std::string pack = At("other-key.pack");
    ASSERT_EQ(Run("build '" + At("src") + "' '" + pack + "'", "SKARVO_PACK_KEY=0102030405").code, 0);
    FilePackStream reader;
    EXPECT_FALSE(reader.Open(FilePath(pack.c_str()), key.data(), (i32)key.size()));
    const u8 other[] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(reader.Open(FilePath(pack.c_str()), other, 5)) << reader.GetLastError();
    EXPECT_EQ(Run("verify '" + pack + "'", "SKARVO_PACK_KEY=0102030405").code, 0);

    Result bad = Run("verify '" + pack + "'", "SKARVO_PACK_KEY=xyz");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err.find("xyz"), std::string::npos);  // the setting's value is never printed
}

// A raw container's header is data: a width and height whose pixel bytes wrap around 64 bits
// used to pass the size check, giving a huge picture with no pixels (8-bit) or a widening loop
// that ran far past the buffer (16-bit). Sizes that do not match the bytes are refused.
TEST(RawPicture, ReadRefusesSizesThatDoNotMatchTheBytes) {
    struct Case {
        const char* what;
        RawPicture::Pixels pixels;
        u32 width, height;
        size_t pixelBytes;  // bytes after the header
        bool ok;
    };
    const Case cases[] = {
        {"8-bit, 2^31 x 2^31 (the bytes wrap to none)", RawPicture::Pixels::RGBA8888, 1u << 31, 1u << 31, 0,
         false},
        {"16-bit, bytes wrap to 4", RawPicture::Pixels::RGBA4444, 4294836226u, 2147549185u, 4, false},
        {"565, bytes wrap to 4", RawPicture::Pixels::RGB565, 4294836226u, 2147549185u, 4, false},
        {"16-bit, the largest of each", RawPicture::Pixels::RGBA4444, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, false},
        {"16-bit, an odd byte over", RawPicture::Pixels::RGBA4444, 1, 1, 3, false},
        {"16-bit, one pixel", RawPicture::Pixels::RGBA4444, 1, 1, 2, true},
        {"8-bit, 3 x 2", RawPicture::Pixels::RGBA8888, 3, 2, 24, true},
    };
    const u8 white[4] = {255, 255, 255, 255};
    for (const Case& c : cases) {
        // A real container of one pixel for the format, then the header's size and the bytes.
        std::vector<u8> raw = RawPicture::Container(white, 1, 1, c.pixels);
        raw.resize(RawPicture::kHeaderSize + c.pixelBytes, 0x11);
        for (int k = 0; k < 4; ++k) {
            raw[24 + k] = u8(c.height >> (8 * k));
            raw[28 + k] = u8(c.width >> (8 * k));
        }
        u32 w = 0, h = 0;
        std::vector<u8> rgba;
        EXPECT_EQ(RawPicture::Read(raw, &w, &h, &rgba), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(rgba.size(), size_t(c.width) * c.height * 4) << c.what;
        else
            EXPECT_TRUE(rgba.empty() && w == 0 && h == 0) << c.what;
    }
}
