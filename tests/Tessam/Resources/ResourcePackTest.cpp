// Loading through a real packed file: locale first, the pack before plain files, a pack
// that does not open.
#include "ResourceTestSupport.h"

#include "../../Support/PackDamage.h"

#include "PackWriter.h"
#include "Tessam/Exception.h"
#include "Tessam/PackKey.h"

#include <filesystem>

using Names = std::vector<std::string>;

namespace {

// Adds a real packed file to the base fixture: plain files media/both.txt and media/fileonly.txt,
// and a pack at media/media_ios.pack whose entries are a locale copy of big.png, a plain copy, a
// both.txt with different text from the plain file, and an empty entry, so each test can tell from
// a resource's content which source served it.
class PackLoaderFixture : public LoaderFixture {
protected:
    // The base SetUp runs first because it creates dir, makes it the engine's current directory
    // and builds the loader; every path and loader call below depends on that.
    void SetUp() override {
        LoaderFixture::SetUp();
        // both.txt exists as a plain file and in the pack with different text, so "from pack"
        // versus "from file" shows which one the loader used.
        WriteFile(Media("both.txt"), "from file");
        WriteFile(Media("fileonly.txt"), "only in a file");
        // Entry names use backslashes and lower case, while Script() asks for "Fonts/BIG.png"; the
        // tests expect that entry to be found, and no plain big.png is written, so only the pack
        // can supply it.
        std::vector<PackWriter::Source> sources = {
            {"media\\locale\\english\\fonts\\big.png", Bytes("english big")},
            {"media\\fonts\\big.png", Bytes("plain big")},
            {"media\\both.txt", Bytes("from pack")},
            {"media\\empty.txt", {}},
        };
        // BuildDefault fills the buffer and returns the length it wrote; the ASSERT stops SetUp
        // before an empty key is used to build the pack.
        u8 key[PackKey::kMaxKeyLength];
        keyLength = PackKey::BuildDefault(key, sizeof(key));
        ASSERT_GT(keyLength, 0);
        std::vector<u8> bytes;
        std::string error;
        // The builder's error text is streamed into the failure message, and a fatal failure ends
        // SetUp before a missing pack is handed to the loader.
        ASSERT_TRUE(PackWriter::Build(sources, key, keyLength, bytes, error)) << error;
        ASSERT_TRUE(PackWriter::WriteFileAtomically(dir + "/media/media_ios.pack", bytes, error)) << error;
        // The loader gets the key the pack was built with, so the pack opens; the unopenable-pack
        // test later replaces it with a wrong one.
        loader->SetPackKey(key, keyLength);
        loader->SetPackPath((dir + "/media/media_ios.pack").c_str());
    }

    // Copies the characters byte for byte; an empty string gives an empty vector.
    static std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

    // Three "test" entries: big is only in the pack, both is in the pack and a plain file, and
    // fileonly is only a plain file.
    ResourceScript Script() {
        ResourceScript script;
        AddEntry(script, "big", "Fonts/BIG.png");
        AddEntry(script, "both", "both.txt");
        AddEntry(script, "fileonly", "fileonly.txt");
        return script;
    }

    // The key length that BuildDefault returned in SetUp.
    i32 keyLength = 0;
};

}  // namespace

// Each base path changes only where big comes from: "locale/english" finds the locale entry,
// "locale/german" has no entry of its own and falls back to media\fonts\big.png, and "" uses the
// plain entry directly.
TEST_F(PackLoaderFixture, LocaleFolderFirstThenPlainAndThePackBeforeFiles) {
    struct Case {
        const char* base;
        const char* big;
    };
    const Case cases[] = {
        {"locale/english", "english big"}, {"locale/german", "plain big"}, {"", "plain big"}};
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the base path of that case.
        SCOPED_TRACE(c.base);
        loader->SetBasePath(c.base);
        RecordingCallback callback;
        // The results are checked straight after this call, so an inline load has to finish its
        // work before it returns.
        loader->LoadResources(Script(), LOAD_INLINE, &callback);
        EXPECT_TRUE(callback.errors().empty());
        EXPECT_TRUE(callback.failed().empty());
        EXPECT_EQ(Find("big")->content, c.big);
        EXPECT_EQ(Find("both")->content, "from pack");
        EXPECT_EQ(Find("fileonly")->content, "only in a file");
        // Unloading between cases keeps one case's resources out of the next case's Find.
        loader->UnloadAll();
    }
}

// Two threaded loads are queued before any result is checked; each reads from the same pack.
TEST_F(PackLoaderFixture, ThreadedTasksEachReadThePackWithTheirOwnReader) {
    loader->SetBasePath("locale/english");
    RecordingCallback first, second;
    ResourceScript one;
    AddEntry(one, "big", "fonts/big.png");
    ResourceScript two;
    AddEntry(two, "both", "both.txt");
    loader->LoadResources(one, LOAD_THREADED, &first);
    loader->LoadResources(two, LOAD_THREADED, &second);
    // Results are read only after FinalizeLoading, which completes the queued threaded loads.
    loader->FinalizeLoading();
    EXPECT_TRUE(first.errors().empty());
    EXPECT_TRUE(second.errors().empty());
    EXPECT_EQ(Find("big")->content, "english big");
    EXPECT_EQ(Find("both")->content, "from pack");
}

// A wrong key makes the pack unreadable: the load reports one error, and then serves resources
// from plain files only.
TEST_F(PackLoaderFixture, APackThatDoesNotOpenIsReportedAndFilesStillServe) {
    u8 wrong[4] = {1, 2, 3, 4};
    loader->SetPackKey(wrong, 4);
    RecordingCallback callback;
    loader->LoadResources(Script(), LOAD_INLINE, &callback);
    // ASSERT rather than EXPECT, so that errors()[0] below is a valid index.
    ASSERT_EQ(callback.errors().size(), 1u);
    // The pack's path and why it does not open.
    EXPECT_EQ(callback.errors()[0],
              dir + "/media/media_ios.pack: directory digest differs (wrong key or damaged pack)");
    EXPECT_EQ(Find("both")->content, "from file");
    EXPECT_EQ(Find("fileonly")->content, "only in a file");
    EXPECT_EQ(Find("big")->content, "<null>");  // found nowhere: the maker gets no stream
    loader->UnloadAll();

    // The same pack error with no callback to report it to makes the inline load throw.
    EXPECT_THROW(loader->LoadResources(Script(), LOAD_INLINE, nullptr), Failure);
}

// An entry of the pack that is there but damaged is an error of the load, not a resource made
// without its bytes nor one taken from a plain file instead: an inline load without a
// callback fails as a broken installation.
TEST_F(PackLoaderFixture, ADamagedEntryIsAnErrorAndAnInlineLoadFails) {
    // Reads the whole pack written by SetUp so that one of its entries can be damaged.
    const std::string path = dir + "/media/media_ios.pack";
    // Sized to the file first, so fread can fill it in place and its count can be checked against
    // the size.
    std::vector<u8> bytes(std::filesystem::file_size(path));
    {
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }
    u8 key[PackKey::kMaxKeyLength];
    // The key is built again the same way as in SetUp; PackDamagedIn returns the pack bytes with
    // the named entry damaged.
    bytes = PackDamagedIn(path, bytes, key, PackKey::BuildDefault(key, sizeof(key)), "media\\both.txt");
    std::string error;
    // Replaces the pack on disk before the loader opens it.
    ASSERT_TRUE(PackWriter::WriteFileAtomically(path, bytes, error)) << error;

    RecordingCallback callback;
    // The callback receives the pack's error for this entry.
    loader->LoadResources(Script(), LOAD_INLINE, &callback);
    ASSERT_EQ(callback.errors().size(), 1u);
    // The pack's own reason: the entry and what is wrong with it.
    EXPECT_EQ(callback.errors()[0].rfind("media\\both.txt: data does not inflate to its size (", 0), 0u)
        << callback.errors()[0];
    // No resource is made for both, and the plain media/both.txt is not used in its place.
    EXPECT_EQ(Find("both"), nullptr);
    // The other entries of the same pack are still read.
    EXPECT_EQ(Find("big")->content, "plain big");
    loader->UnloadAll();

    // Without a callback, the damaged entry makes the inline load throw.
    EXPECT_THROW(loader->LoadResources(Script(), LOAD_INLINE, nullptr), Failure);
}
