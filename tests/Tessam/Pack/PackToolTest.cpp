#include "PackFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

class PackToolTest : public PackFixture
{
protected:
    struct Result
    {
        int code;
        std::string out;
        std::string err;
    };

    Result Run(const std::string& arguments, const std::string& environment = "")
    {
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

    void MakeFile(const std::string& relative, const std::vector<u8>& bytes)
    {
        fs::path p = fs::path(At("src")) / relative;
        fs::create_directories(p.parent_path());
        WriteBytes(p.string(), bytes);
    }

    void MakeTree()
    {
        MakeFile("media/Fonts/Big.PNG", Pattern(20000, 1));
        MakeFile("media/Locale/French/Strings.XML", Text("<Strings/>"));
        MakeFile("media/sound/1355168291.bnk", Pattern(999, 2));
        MakeFile("media/empty.raw", {});
        MakeFile("Info/ReadMe.TXT", Text("kept as it is"));
    }
};

TEST_F(PackToolTest, BuildThenEngineReadsEveryFile)
{
    MakeTree();
    std::string pack = At("out.pack");
    Result r = Run("build '" + At("src") + "' '" + pack + "'");
    ASSERT_EQ(r.code, 0) << r.err;

    FilePackStream reader;
    ASSERT_TRUE(reader.Open(FilePath(pack.c_str()), key.data(), (i32)key.size())) << reader.GetLastError();
    struct Expect
    {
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
    for (const Expect& e : expected)
    {
        ASSERT_NE(index, -1);
        EXPECT_STREQ(reader.GetEntry(index).name, e.name); // sorted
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

TEST_F(PackToolTest, SameFolderGivesSameBytes)
{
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

TEST_F(PackToolTest, PackInsideTheFolderIsLeftOut)
{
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

TEST_F(PackToolTest, ExtractRestoresTheTree)
{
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

TEST_F(PackToolTest, BadPacksFailWithOneLine)
{
    MakeTree();
    std::string pack = At("out.pack");
    ASSERT_EQ(Run("build '" + At("src") + "' '" + pack + "'").code, 0);
    std::vector<u8> bytes = ReadBytes(pack);
    WriteBytes(At("short.pack"), std::vector<u8>(bytes.begin(), bytes.begin() + 40));
    std::vector<u8> flipped = bytes;
    flipped[bytes.size() - 10] ^= 0xFF; // inside the last entry's data
    WriteBytes(At("flipped.pack"), flipped);

    for (const char* name : {"short.pack", "flipped.pack", "missing.pack"})
    {
        for (const char* command : {"verify", "list"})
        {
            Result r = Run(std::string(command) + " '" + At(name) + "'");
            if (std::string(command) == "list" && std::string(name) == "flipped.pack")
            {
                EXPECT_EQ(r.code, 0); // the directory is sound; list does not inflate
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

TEST_F(PackToolTest, NamesThatCollideAfterLowerCasingAreRefused)
{
    MakeFile("media/A.png", Text("1"));
    MakeFile("media/a.PNG", Text("2"));
    Result r = Run("build '" + At("src") + "' '" + At("out.pack") + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("media\\a.png"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(At("out.pack")));
}

TEST_F(PackToolTest, ExtractRefusesNamesLeavingTheFolder)
{
    for (const char* name : {"media\\..\\..\\evil.txt", "\\abs.txt"})
    {
        MakePack("evil.pack", {{name, Text("x")}});
        Result r = Run("extract '" + At("evil.pack") + "' '" + At("x") + "'");
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_FALSE(fs::exists(At("evil.txt")));
        EXPECT_FALSE(fs::exists("/abs.txt"));
    }
}

TEST_F(PackToolTest, KeyComesFromTheSetting)
{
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
    EXPECT_EQ(bad.err.find("xyz"), std::string::npos); // the setting's value is never printed
}
