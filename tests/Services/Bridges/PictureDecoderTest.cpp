// Profile pictures are outside data, decoded by a program of the game's own
// (skarvo-picture-decoder): damaged pictures are refused, hostile ones end in that program and
// never in the game, pictures are bounded in size, and a game that ended while its decoder ran
// leaves its data folder to the next game.
#include "BridgeTestSupport.h"

#include "Platform/Programs/HelperPrograms.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A PNG of the given size whose image data is idat (CRCs left zero: the decoder does not check
// them).
std::string Png(const std::string& idat, uint32_t w, uint32_t h) {
    auto chunk = [](const char* type, const std::string& body) {
        std::string c;
        for (int s = 24; s >= 0; s -= 8)
            c += (char)((body.size() >> s) & 0xFF);
        c += type;
        c += body;
        c += std::string(4, '\0');
        return c;
    };
    std::string ihdr;
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            ihdr += (char)((v >> s) & 0xFF);
    ihdr += std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) +
           chunk("IEND", "");
}

// A deflate block whose code-length codes are out of range.
const std::string kBadLengths =
    std::string("\x78\x9c\x15\xc8\x2a\x01\x00\x30\x0c\xc3\xb0\x00\x2b\x30\x9f\x05", 16) +
    std::string("\x15\x7e\x9b\x7b\xe8\x51\x92\x7d\x23\x54\x25\x63\x08\x75\x2e\x30", 16) +
    std::string("\x84\xca\x45\x0d\xa1\xea\x03\x39\xc8\x23\x31\x35\xad\xbf\x59", 15);

bool Decode(const std::string& bytes, int w, int h, std::vector<unsigned char>* rgba, std::string* error) {
    return plat::DecodePictureRGBA(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), w, h,
                                   rgba, error);
}

// These PNGs once stopped the whole game inside the picture decoder (an assertion on bad Huffman
// code lengths, a read past the buffer); now each is refused with an error and the game goes on.
// A sound picture still decodes.
TEST(PictureDecoding, DamagedPicturesAreRefusedNotFatal) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"bad code lengths", Png(kBadLengths, 4, 4)},
        {"cut stream", Png(kBadLengths.substr(0, 6), 4, 4)},
        {"huge", Png(kBadLengths, 100000, 100000)},
        {"not a picture", "hello"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> rgba;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, 8, 8, &rgba, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::vector<unsigned char> rgba;
    std::string error;
    ASSERT_TRUE(Decode(TgaPicture(2, 2, 10, 20, 30, 255), 4, 4, &rgba, &error)) << error;
    EXPECT_EQ(rgba.size(), 4u * 4 * 4);
    EXPECT_EQ(rgba[0], 10);
    EXPECT_EQ(rgba[2], 30);
}

// The decoder program itself reads each picture's header before it decodes: hostile headers (a
// damaged PNG's image data that stopped the program with an assertion, sides that made it grow
// past a gigabyte or wrap its byte count and overrun its buffer) are refused at once, and the
// program exits as it should, with two zeros and why.
TEST(PictureDecoding, TheDecoderProgramRefusesHostileHeadersAtOnce) {
    auto le32 = [](uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    auto bmp = [&](uint32_t w, uint32_t h) {
        return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(w) + le32(h) +
               std::string{1, 0, 24, 0} + std::string(24, '\0');
    };
    std::string tga = TgaPicture(1, 1, 1, 2, 3, 255);
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);  // 65535 x 65535, the most a TGA can claim
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"damaged PNG data", Png(kBadLengths, 4, 4), "damaged PNG picture"},
        {"PNG 100000 x 100000", Png(kBadLengths, 100000, 100000), "picture too large"},
        {"BMP 32767 x 32767", bmp(32767, 32767), "picture too large"},
        {"BMP 65536 x 16385", bmp(65536, 16385), "picture too large"},
        {"TGA 65535 x 65535", tga, "picture too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::ChildRun run;
        run.setup.args = {plat::Child_ProgramPath(plat::kPictureDecoderProgram)};
        run.input = c.bytes;
        const plat::ChildOutput decoder = plat::Child_Run(run);
        ASSERT_TRUE(decoder.started) << run.setup.args[0] << ": " << strerror(decoder.startError);
        EXPECT_TRUE(decoder.Succeeded()) << decoder.status;
        EXPECT_EQ(decoder.out, std::string(8, '\0') + c.why);
    }
}

// At most 4096 pixels a side, and at most 64 MB of picture.
TEST(PictureDecoding, PicturesAreBoundedInSize) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // null: decoded
    };
    const Case cases[] = {
        {"4096 wide", TgaPicture(4096, 1, 1, 2, 3, 255), nullptr},
        {"4096 high", TgaPicture(1, 4096, 1, 2, 3, 255), nullptr},
        {"4097 wide", TgaPicture(4097, 1, 1, 2, 3, 255), "cannot decode the picture: picture too large"},
        {"4097 high", TgaPicture(1, 4097, 1, 2, 3, 255), "cannot decode the picture: picture too large"},
        {"over 64 MB", std::string(plat::kPictureMaxInput + 1, 'x'), "no picture data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> rgba;
        std::string error;
        EXPECT_EQ(Decode(c.bytes, 2, 2, &rgba, &error), c.error == nullptr) << error;
        EXPECT_EQ(error, c.error ? c.error : "");
        if (!c.error) {
            EXPECT_EQ(rgba,
                      std::vector<unsigned char>({1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255}));
        }
    }
}

// The first number on the line of /proc/<pid>/limits that begins with name: the soft limit.
std::string SoftLimit(pid_t pid, const std::string& name) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);)
        if (line.compare(0, name.size(), name) == 0) {
            std::istringstream values(line.substr(name.size()));
            std::string soft;
            values >> soft;
            return soft;
        }
    return "(no " + name + ")";
}

// A decoder ended by its processor-time limit (whose signal dumps core by default) leaves no core
// file, whatever the limits the game was started with: here core files as large as this machine
// allows, and the decoder started in a folder of its own. The decoder is stopped as its limit
// stops it, while it waits for its answer to be read.
TEST(PictureDecoding, ADecoderEndedByItsProcessorLimitLeavesNoCoreFile) {
    rlimit core;
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0)
        printf("[  NOTE    ] this machine allows no core file: the decoder's own limit is what is checked\n");
    std::string pattern;
    std::getline(std::ifstream("/proc/sys/kernel/core_pattern"), pattern);
    const std::string dir = MakeTempDir("skarvo-core");
    ASSERT_FALSE(dir.empty());
    const std::string program = plat::Child_ProgramPath(plat::kPictureDecoderProgram);
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t decoder = fork();
    ASSERT_GE(decoder, 0);
    if (decoder == 0) {
        const rlimit unlimited = {core.rlim_max, core.rlim_max};
        if (setrlimit(RLIMIT_CORE, &unlimited) != 0 || chdir(dir.c_str()) != 0 || dup2(in[0], 0) != 0 ||
            dup2(out[1], 1) != 1)
            _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // Far more pixels than a pipe holds: the decoder waits, its answer begun.
    const std::string picture = TgaPicture(512, 512, 1, 2, 3, 255);
    EXPECT_EQ(write(in[1], picture.data(), picture.size()), ssize_t(picture.size()));
    close(in[1]);
    uint32_t size[2] = {0, 0};
    EXPECT_EQ(read(out[0], size, sizeof size), ssize_t(sizeof size));
    EXPECT_EQ(size[0], 512u);
    EXPECT_EQ(SoftLimit(decoder, "Max core file size"), "0");
    EXPECT_EQ(kill(decoder, SIGXCPU), 0);
    int status = 0;
    ASSERT_EQ(waitpid(decoder, &status, 0), decoder);
    close(out[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXCPU);
    // The kernel's word that no core was dumped anywhere, to a file or to a program.
    EXPECT_FALSE(WCOREDUMP(status)) << "core_pattern " << pattern;
    DIR* folder = opendir(dir.c_str());
    ASSERT_NE(folder, nullptr);
    std::vector<std::string> left;
    while (struct dirent* e = readdir(folder))
        if (e->d_name[0] != '.')
            left.push_back(e->d_name);
    closedir(folder);
    EXPECT_EQ(left, std::vector<std::string>()) << "core_pattern " << pattern;
    RemoveTree(dir);
}

// A game that ended while a picture was being decoded leaves its data folder to the next game:
// the decoder holds none of the game's files, though it still runs (here a stand-in that stays).
TEST(PictureDecoding, AGameRestartedWhileTheDecoderRunsGetsTheDataFolder) {
    const std::string dir = MakeTempDir("skarvo-decoder");
    ASSERT_FALSE(dir.empty());
    const std::string data = dir + "/data", pidPath = dir + "/decoder.pid", standIn = dir + "/stays";
    std::ofstream(standIn) << "#!/bin/sh\necho $$ > '" << pidPath << ".part' && mv '" << pidPath << ".part' '"
                           << pidPath << "'\nexec sleep 600\n";
    ASSERT_EQ(chmod(standIn.c_str(), 0700), 0);
    plat::ChildOutput game = plat::Child_RunAndRead({DECODING_GAME_PATH, data, pidPath, standIn});
    ASSERT_TRUE(game.Succeeded()) << "the first game failed: " << game.status;

    int decoder = 0;
    std::ifstream(pidPath) >> decoder;
    ASSERT_GT(decoder, 0);
    struct EndDecoder {
        int pid;
        ~EndDecoder() { kill(pid, SIGKILL); }
    } endDecoder{decoder};
    EXPECT_EQ(kill(decoder, 0), 0) << "the decoder should still be running";

    plat::DataFolder_SetOverride(data);
    std::string why;
    EXPECT_EQ(plat::DataFolder_Lock(&why), plat::DataFolderLock::Taken) << why;
    plat::DataFolder_SetOverride("");
    RemoveTree(dir);
}

}  // namespace
