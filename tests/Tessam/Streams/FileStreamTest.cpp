// Tests of file streams: reading, writing, seeking, creating folders.
#include "Tessam/FileStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessam-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string At(const char* name) const { return dir + "/" + name; }

    std::string dir;
};
}  // namespace

TEST_F(FileStreamTest, MissingFileForReadingIsNull) {
    FileStream f;
    EXPECT_EQ(f.CreateStream(FilePath(At("missing.bin").c_str()), StreamModeRead), nullptr);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Read(nullptr, 10), 0u);
    EXPECT_EQ(f.GetSize(), 0);
    // Closing when nothing is open is harmless and says so.
    EXPECT_FALSE(f.CloseStream(&f));
    EXPECT_FALSE(f.CloseStream(nullptr));
}

TEST_F(FileStreamTest, OpenReadWriteCreatesThenReadsBack) {
    FileStream f;
    FilePath path(At("sub/save.bin").c_str());
    IIOStream* s = f.OpenReadWrite(path);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->IsOpen());
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(s->Write("hello world", 11), 11u);
    EXPECT_EQ(s->GetSize(), 11);
    EXPECT_EQ(s->Seek(-5, StreamOriginEnd), 6);
    char buf[8] = {};
    EXPECT_EQ(s->Read(buf, 8), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_TRUE(s->IsEOF());
    EXPECT_TRUE(f.Truncate(5));
    EXPECT_EQ(s->GetSize(), 5);
    EXPECT_TRUE(f.CloseStream(s));
    EXPECT_TRUE(f.Exists(path));

    // A second opening keeps the contents.
    FileStream g;
    IIOStream* r = g.CreateStream(path, StreamModeRead);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetSize(), 5);
    EXPECT_TRUE(r->CanRead());
    EXPECT_FALSE(r->CanWrite());
    EXPECT_FALSE(g.CloseStream(&f));  // not its stream
    EXPECT_TRUE(g.CloseStream(r));

    // Opening it read-write again keeps the contents too; Create is what empties a file.
    ASSERT_NE(g.OpenReadWrite(path), nullptr);
    EXPECT_EQ(g.GetSize(), 5);
    ASSERT_NE(g.Create(path), nullptr);
    EXPECT_EQ(g.GetSize(), 0);
    EXPECT_TRUE(g.CloseStream(nullptr));
}

TEST_F(FileStreamTest, CreateTruncatesAndReopeningClosesTheOldFile) {
    FileStream f;
    FilePath a(At("a.bin").c_str());
    FilePath b(At("b.bin").c_str());
    f.Create(a)->Write("abcdef", 6);
    f.CloseStream(&f);
    ASSERT_NE(f.Create(b), nullptr);
    f.Write("xy", 2);
    // Opening another file without closing: the first is closed (flushed), not leaked.
    ASSERT_NE(f.CreateStream(a, StreamModeRead), nullptr);
    EXPECT_EQ(f.GetSize(), 6);
    ASSERT_NE(f.Create(a), nullptr);
    EXPECT_EQ(f.GetSize(), 0);
    f.CloseStream(nullptr);

    FileStream g;
    ASSERT_NE(g.CreateStream(b, StreamModeRead), nullptr);
    EXPECT_EQ(g.GetSize(), 2);
}

TEST_F(FileStreamTest, ExistsDeleteRename) {
    FileStream f;
    FilePath a(At("a.txt").c_str());
    FilePath b(At("b.txt").c_str());
    FilePath folder(dir.c_str());
    EXPECT_FALSE(f.Exists(folder));  // folders are not files
    EXPECT_FALSE(f.Exists(a));
    f.Create(a);
    f.CloseStream(nullptr);
    EXPECT_TRUE(f.Exists(a));
    EXPECT_TRUE(f.Rename(a, b));
    EXPECT_FALSE(f.Exists(a));
    EXPECT_TRUE(f.Exists(b));
    EXPECT_TRUE(f.Delete(b));
    EXPECT_FALSE(f.Delete(b));
}

TEST_F(FileStreamTest, MissingParentFolderFails) {
    FileStream f;
    EXPECT_EQ(f.OpenReadWrite(FilePath(At("no/such/file.bin").c_str())), nullptr);
}

namespace {
// The descriptors this process holds on the file; each true when it closes on exec.
std::vector<bool> ClosesOnExec(const std::string& file) {
    std::vector<bool> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
        if (ec || target != std::filesystem::path(file))
            continue;
        const int fd = std::atoi(entry.path().filename().c_str());
        found.push_back((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
    }
    return found;
}
}  // namespace

// A program the game starts (the browser, a helper) must not keep its files open after it:
// every way of opening a file closes it on exec.
TEST_F(FileStreamTest, OpenFilesCloseOnExec) {
    const std::string path = At("pack.bin");
    {
        FileStream made;
        ASSERT_NE(made.Create(FilePath(path.c_str())), nullptr);
        EXPECT_EQ(ClosesOnExec(path), std::vector<bool>{true}) << "Create";
    }
    FileStream read, readWrite;
    ASSERT_NE(read.CreateStream(FilePath(path.c_str()), StreamModeRead), nullptr);
    EXPECT_EQ(ClosesOnExec(path), std::vector<bool>{true}) << "CreateStream for reading";
    ASSERT_NE(readWrite.OpenReadWrite(FilePath(path.c_str())), nullptr);
    EXPECT_EQ(ClosesOnExec(path), (std::vector<bool>{true, true})) << "OpenReadWrite";
}
