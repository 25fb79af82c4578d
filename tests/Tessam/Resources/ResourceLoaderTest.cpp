// The loader on the calling thread: progress, errors, the installation failure, look-ups,
// unsafe paths and unloading.
#include "ResourceTestSupport.h"

#include "Tessam/Exception.h"
#include "Tessam/FileStream.h"
#include "Tessam/Resources/RawResource.h"

#include <unistd.h>

using Progress = std::vector<std::pair<i32, std::string>>;
using Names = std::vector<std::string>;

namespace {
// The installation message that starts every Failure thrown by a load without a callback; the
// tests below compare against it byte for byte.
const char* kInstall =
    "There appears to be a problem with your installation. Please try reinstalling the game.";
}

// Progress before each entry is its index times 100 over the entry count, truncated: with three
// entries 0, 100/3 = 33 and 200/3 = 66, then 100 with the completion text once every entry is
// done.
TEST_F(LoaderFixture, InlineLoadReportsProgressPerEntryThenComplete) {
    WriteFile(Media("b.txt"), "bee");
    ResourceScript script;
    AddEntry(script, "a");
    AddEntry(script, "b", "b.txt");
    AddEntry(script, "c");
    RecordingCallback callback;
    // The inline call returns only after every entry has been handled, so the checks below need no
    // waiting.
    loader->LoadResources(script, LOAD_INLINE, &callback);

    EXPECT_EQ(callback.progress(),
              (Progress{{0, "Loading a"}, {33, "Loading b"}, {66, "Loading c"}, {100, "Loading complete"}}));
    EXPECT_TRUE(callback.errors().empty());
    EXPECT_EQ(maker.made, 3);
    ASSERT_NE(Find("b"), nullptr);
    EXPECT_EQ(Find("b")->content, "bee");
    // Comparing the content here tells an entry made with no path apart from one made from a file.
    EXPECT_EQ(Find("a")->content, "<null>");  // no path: the maker gets no stream
    EXPECT_EQ(loader->GetResourceCount(), 3);
    EXPECT_EQ(loader->GetTaskCount(), 0);  // the inline task is gone
}

// "a" is loaded first so the second script meets it already present; the loaded entry and the
// entry of an unregistered type each still take a progress step, but neither reaches a maker nor
// gives an error or a failure.
TEST_F(LoaderFixture, LoadedNamesAreSkippedAndUnknownTypesIgnoredQuietly) {
    ResourceScript first;
    AddEntry(first, "a");
    loader->LoadResources(first, LOAD_INLINE, nullptr);
    ASSERT_EQ(maker.made, 1);
    TestResource* a = Find("a");

    ResourceScript second;
    AddEntry(second, "a");
    AddEntry(second, "mystery", "", "nosuchtype");
    AddEntry(second, "b");
    RecordingCallback callback;
    loader->LoadResources(second, LOAD_INLINE, &callback);

    EXPECT_EQ(
        callback.progress(),
        (Progress{{0, "Loading a"}, {33, "Loading mystery"}, {66, "Loading b"}, {100, "Loading complete"}}));
    EXPECT_TRUE(callback.errors().empty());
    EXPECT_TRUE(callback.failed().empty());
    // Two makes in all: "a" from the first load and "b" from the second; the second "a" is never
    // made.
    EXPECT_EQ(maker.made, 2);
    // The same pointer: the resource already loaded is kept, not replaced.
    EXPECT_EQ(Find("a"), a);
    EXPECT_EQ(loader->FindResource("mystery"), nullptr);
}

// Maker types are compared without case, so registering "shape" replaces the maker registered as
// "Shape" instead of adding a second one.
TEST_F(LoaderFixture, MakerTypesMatchCaseBlindAndALaterMakerReplaces) {
    TestMaker other;
    loader->RegisterMaker("Shape", &other);
    EXPECT_EQ(loader->FindMaker("SHAPE"), &other);
    loader->RegisterMaker("shape", &maker);
    EXPECT_EQ(loader->FindMaker("shape"), &maker);
    EXPECT_EQ(loader->FindMaker("none"), nullptr);

    ResourceScript script;
    // The fixture's maker, which the XML scripts below reach as "test", is found from upper case
    // too.
    AddEntry(script, "x", "", "TEST");
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    EXPECT_NE(Find("x"), nullptr);
}

TEST_F(LoaderFixture, NullResultIsReportedAsFailedAndDoesNotThrow) {
    // A false return from before makes the maker give back null for "broken"; that counts as a
    // failed resource, not an error, and the load goes on to "fine".
    maker.before = [](const std::string& name) { return name != "broken"; };
    ResourceScript script;
    AddEntry(script, "broken");
    AddEntry(script, "fine");
    RecordingCallback callback;
    loader->LoadResources(script, LOAD_INLINE, &callback);
    EXPECT_EQ(callback.failed(), (Names{"broken"}));
    EXPECT_TRUE(callback.errors().empty());

    // Without a callback a failed resource does not become the installation failure; only errors
    // do, as the next test shows.
    loader->UnloadAll();
    EXPECT_NO_THROW(loader->LoadResources(script, LOAD_INLINE, nullptr));
    EXPECT_NE(Find("fine"), nullptr);
}

// Each case holds one bad entry followed by a good one, or nothing loadable at all; with a
// callback the error is reported and the rest still loads, without one the same error text ends
// the installation message.
TEST_F(LoaderFixture, BadEntriesAreReportedToTheCallbackOrThrowTheInstallationFailure) {
    struct Case {
        const wchar_t* xml;
        const char* error;
    };
    const Case cases[] = {
        {L"<R><Resource type=\"test\" path=\"x\"/><Resource type=\"test\" name=\"ok\"/></R>",
         "LoadResourceMain : null resource name"},
        {L"<R><Resource name=\"typeless\"/><Resource type=\"test\" name=\"ok\"/></R>",
         "LoadResourceMain : null resource type"},
        {L"<R><Resource type=\"test\" name=\"up\" path=\"../outside.txt\"/><Resource type=\"test\" "
         L"name=\"ok\"/></R>",
         "LoadResourceMain : refused path <../outside.txt> of resource <up>"},
        {L"<R><Other/></R>", "LoadResourceMain : empty script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ResourceScript script;
        ParseScript(script, c.xml);

        RecordingCallback callback;
        EXPECT_NO_THROW(loader->LoadResources(script, LOAD_INLINE, &callback));
        EXPECT_EQ(callback.errors(), (Names{c.error}));
        // Only the last case yields no entries: its error names an empty script, and it holds no
        // "ok" to load.
        bool empty = script.GetCount() == 0;
        EXPECT_EQ(Find("ok") != nullptr, !empty);  // the task goes on past a bad entry
        EXPECT_EQ(callback.complete(), !empty);    // an empty script reports no progress
        loader->UnloadAll();

        // The same script without a callback: the error is collected and thrown as a Failure only
        // after the task has ended.
        try {
            loader->LoadResources(script, LOAD_INLINE, nullptr);
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& failure) {
            // The installation message, then what is wrong: the error the callback was given.
            EXPECT_EQ(std::string(failure.GetMessage()),
                      std::string(kInstall) + " What is wrong: " + c.error + ".");
            EXPECT_STREQ(failure.GetFile(), "Tessam/Resources/resourceloader");
            EXPECT_EQ(failure.GetLine(), 627);
            EXPECT_EQ(failure.GetCode(), 0);
        }
        // The task ran to its end before the throw.
        EXPECT_EQ(Find("ok") != nullptr, !empty);
        EXPECT_EQ(loader->GetTaskCount(), 0);
        loader->UnloadAll();
    }
}

// A path is refused when it is absolute, starts with a slash or backslash, or has a ".." component
// under either separator; ".." inside a component, as in "fine..name", is an ordinary name, while
// "..hidden/../x" is refused for its second component.
TEST_F(LoaderFixture, AbsoluteAndParentPathsAreRefusedBeforeAnyLookUp) {
    WriteFile(dir + "/secret.txt", "secret");
    WriteFile(Media("fine..name/ok.txt"), "ok");
    const std::string absolute = dir + "/secret.txt";
    struct Case {
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        {"../secret.txt", false},         {"a/../../secret.txt", false},
        {"a\\..\\..\\secret.txt", false}, {"..", false},
        {"/etc/passwd", false},           {absolute.c_str(), false},
        {"\\secret.txt", false},          {"fine..name/ok.txt", true},
        {"..hidden/../x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResourceScript script;
        AddEntry(script, "r", c.path);
        RecordingCallback callback;
        // Reset for each case, so the count shows whether this case reached the maker at all.
        maker.made = 0;
        loader->LoadResources(script, LOAD_INLINE, &callback);
        EXPECT_EQ(callback.errors().empty(), c.allowed);
        EXPECT_EQ(maker.made, c.allowed ? 1 : 0);
        if (c.allowed) {
            ASSERT_NE(Find("r"), nullptr);
            EXPECT_EQ(Find("r")->content, "ok");
        }
        loader->UnloadAll();

        // ResolvePath called on its own must also give null for every refused path, so the refusal
        // does not depend on the load alone.
        FilePath where(c.path);
        FileStream files;
        if (!c.allowed) {
            EXPECT_EQ(loader->ResolvePath(nullptr, &files, where), nullptr);
        }
    }
}

// The first "dup" is owned by the loader and counts its deletion; the second lives on the stack
// and must not be kept by the add that fails.
TEST_F(LoaderFixture, DuplicateNameThrowsAndLeavesTheLockFree) {
    std::atomic<int> deleted{0};
    loader->AddResource(new TestResource("dup", "", &deleted));
    TestResource second("dup", "", nullptr);
    try {
        loader->AddResource(&second);
        ADD_FAILURE() << "no Failure thrown";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.GetMessage(), "Resource Error > Duplicate resource name <dup>");
        EXPECT_STREQ(failure.GetFile(), "Tessam/Resources/resourceloader");
        EXPECT_EQ(failure.GetLine(), 468);
    }
    // The lock is tried from another thread, so a lock still owned by this thread after the throw
    // shows up as taken.
    bool locked = true;
    std::thread other([&] {
        locked = !loader->GetLock().TryLock();
        if (!locked)
            loader->GetLock().Unlock();
    });
    other.join();
    EXPECT_FALSE(locked);
    // Only the first "dup" is stored.
    EXPECT_EQ(loader->GetResourceCount(), 1);
}

// A Failure thrown by the maker stops the task at "bad": "a" exists, "never" is not attempted, the
// Failure's message becomes the only error, and completion is still reported last.
TEST_F(LoaderFixture, AThrowingMakerEndsTheTaskWithAReportAndFreesTheLocks) {
    maker.before = [](const std::string& name) {
        if (name == "bad")
            ThrowFailure("Tessam/Test", 1, "%s", "texture could not be made");
        return true;
    };
    ResourceScript script;
    AddEntry(script, "a");
    AddEntry(script, "bad");
    AddEntry(script, "never");
    RecordingCallback callback;
    EXPECT_NO_THROW(loader->LoadResources(script, LOAD_INLINE, &callback));
    EXPECT_EQ(callback.errors(), (Names{"texture could not be made"}));
    EXPECT_EQ(callback.progress().back(), (std::pair<i32, std::string>{100, "Loading complete"}));
    EXPECT_NE(Find("a"), nullptr);
    EXPECT_EQ(Find("never"), nullptr);

    // Without a callback the collected report becomes the installation failure.
    loader->UnloadAll();
    // The same Failure, with no callback to take it, reaches the caller.
    EXPECT_THROW(loader->LoadResources(script, LOAD_INLINE, nullptr), Failure);

    // Both locks were released: another task runs.
    maker.before = nullptr;
    loader->UnloadAll();
    // This load could not make all three if either lock had been left held.
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    EXPECT_EQ(loader->GetResourceCount(), 3);
}

// The raw maker reads a file whole; "Scripts/Resources.XML" finds the lower-case file because
// paths are lower-cased before look-up, while resource names compare exactly. Empty and missing
// files both end as failed resources, not errors.
TEST_F(LoaderFixture, RawFilesLoadWholeAndEmptyOrMissingOnesFail) {
    RawResourceMaker raw;
    loader->RegisterMaker("raw", &raw);
    WriteFile(Media("scripts/resources.xml"), "<Resources/>");
    WriteFile(Media("scripts/empty.xml"), "");
    ResourceScript script;
    AddEntry(script, "xml_resources", "Scripts/Resources.XML", "raw");
    AddEntry(script, "empty", "scripts/empty.xml", "raw");
    AddEntry(script, "missing", "scripts/missing.xml", "raw");
    RecordingCallback callback;
    loader->LoadResources(script, LOAD_INLINE, &callback);

    RawResource* loaded = dynamic_cast<RawResource*>(loader->FindResource("xml_resources"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded->m_pData), loaded->m_size), "<Resources/>");
    EXPECT_EQ(callback.failed(), (Names{"empty", "missing"}));
    // The wide-string overload finds the same resource.
    EXPECT_EQ(loader->FindResource(L"xml_resources"), loaded);
    EXPECT_EQ(loader->FindResource("XML_RESOURCES"), nullptr);  // names are exact
}

// With base path "Locale/English", "big" takes the localised file and "small", absent there, falls
// back to the plain one; the working directory is compared before and after because resolving must
// not change it.
TEST_F(LoaderFixture, PlainFilesResolveAgainstTheEngineDirectoryWithoutChangingTheProcesss) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    // If the fixture's directory were already the process's, an unchanged working directory would
    // prove nothing.
    ASSERT_NE(std::string(before), dir);
    WriteFile(Media("locale/english/fonts/big.png"), "english");
    WriteFile(Media("fonts/big.png"), "plain");
    WriteFile(Media("fonts/small.png"), "small");
    loader->SetBasePath("Locale/English");

    ResourceScript script;
    AddEntry(script, "big", "Fonts/Big.PNG");
    AddEntry(script, "small", "fonts/small.png");
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    EXPECT_EQ(Find("big")->content, "english");
    EXPECT_EQ(Find("small")->content, "small");

    char after[4096];
    ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
    EXPECT_STREQ(after, before);
}

// Candidates are tried in a fixed order: the locale path in the pack, then in plain files, then
// the plain path in the pack, then in files; the first hit wins and its path is written back into
// the FilePath.
TEST_F(LoaderFixture, ResolvePathTriesLocaleThenPlainEachInThePackFirst) {
    loader->SetBasePath("locale/english");
    loader->SetPackPath("unused.pack");
    Dir_SetCurrent("");  // plain-file candidates as written
    // Spaces and a trailing slash are trimmed from the media folder, so all three spellings give
    // the same "media/" prefix.
    for (const char* media : {"media", "  media/ ", "media/"}) {
        SCOPED_TRACE(media);
        loader->SetMediaFolder(media);
        Names asked;
        MemoryCreator pack, files;
        pack.log = &asked;
        pack.tag = "pack ";
        files.log = &asked;
        files.tag = "files ";
        FilePath path("Fonts/Big.PNG");
        // Neither creator holds a file, so all four candidates are asked and null comes back.
        EXPECT_EQ(loader->ResolvePath(&pack, &files, path), nullptr);
        EXPECT_EQ(asked, (Names{"pack media/locale/english/fonts/big.png",
                                "files media/locale/english/fonts/big.png", "pack media/fonts/big.png",
                                "files media/fonts/big.png"}));
        EXPECT_EQ(std::string(path.path.c_str()), "Fonts/Big.PNG");  // untouched when nothing found
    }

    struct Case {
        bool packLocal, filesLocal, packPlain, filesPlain;
        const char* winner;  // "pack", "files" or null
        const char* path;
    };
    // Each case takes away the earlier hits: in the second the locale file exists only in plain
    // files, so files wins before the pack's plain copy is ever reached.
    const Case cases[] = {
        {true, true, true, true, "pack", "media/locale/english/fonts/big.png"},
        {false, true, true, true, "files", "media/locale/english/fonts/big.png"},
        {false, false, true, true, "pack", "media/fonts/big.png"},
        {false, false, false, true, "files", "media/fonts/big.png"},
    };
    loader->SetMediaFolder("media");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MemoryCreator pack, files;
        if (c.packLocal)
            pack.files["media/locale/english/fonts/big.png"] = "x";
        if (c.filesLocal)
            files.files["media/locale/english/fonts/big.png"] = "x";
        if (c.packPlain)
            pack.files["media/fonts/big.png"] = "x";
        if (c.filesPlain)
            files.files["media/fonts/big.png"] = "x";
        FilePath path("Fonts/Big.PNG");
        IIOStreamCreator* found = loader->ResolvePath(&pack, &files, path);
        EXPECT_EQ(found, std::string(c.winner) == "pack" ? static_cast<IIOStreamCreator*>(&pack) : &files);
        EXPECT_EQ(std::string(path.path.c_str()), c.path);
        // The extension comes from the resolved path, lower-cased.
        EXPECT_EQ(std::string(path.extension.c_str()), "png");
    }

    // The media folder keeps its case; the base path is lower-cased with the rest.
    {
        loader->SetMediaFolder("Media");
        loader->SetBasePath("Locale/English");
        Names asked;
        MemoryCreator pack, files;
        pack.log = files.log = &asked;
        pack.tag = "pack ";
        files.tag = "files ";
        FilePath path("Fonts/Big.PNG");
        EXPECT_EQ(loader->ResolvePath(&pack, &files, path), nullptr);
        EXPECT_EQ(asked, (Names{"pack Media/locale/english/fonts/big.png",
                                "files Media/locale/english/fonts/big.png", "pack Media/fonts/big.png",
                                "files Media/fonts/big.png"}));
        loader->SetMediaFolder("media");
    }

    // Without a pack path the pack is never asked; without a base path the plain path only.
    loader->SetPackPath("");
    loader->SetBasePath("");
    MemoryCreator pack, files;
    FilePath path("a.png");
    loader->ResolvePath(&pack, &files, path);
    EXPECT_TRUE(pack.asked.empty());
    EXPECT_EQ(files.asked, (Names{"media/a.png"}));
}

// Resources go by pointer, by script or all at once; each is reported to the graphics hook as
// "forget <name>" before it is deleted, and the hook's event list records the order.
TEST_F(LoaderFixture, UnloadingByPointerScriptOrAllDeletesAndTellsGraphicsFirst) {
    RecordingHook hook;
    loader->SetGraphicsHook(&hook);
    ResourceScript script;
    for (const char* name : {"a", "b", "c", "d"})
        AddEntry(script, name);
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    ASSERT_EQ(loader->GetResourceCount(), 4);

    // Not ours: left alone, not dereferenced.
    TestResource stranger("a", "", nullptr);
    // stranger shares the name "a" with a loaded resource, yet nothing is unloaded: matching is by
    // pointer, not by name.
    loader->UnloadResource(&stranger);
    loader->UnloadResource(nullptr);
    EXPECT_EQ(loader->GetResourceCount(), 4);

    loader->UnloadResource(Find("b"));
    EXPECT_EQ(maker.deleted, 1);
    EXPECT_EQ(loader->FindResource("b"), nullptr);

    ResourceScript some;
    AddEntry(some, "C");  // names are exact: not unloaded
    AddEntry(some, "d");
    AddEntry(some, "b");  // already gone
    // Of the three entries only "d" is still loaded under that exact name, so the deleted count
    // goes from 1 to 2.
    loader->UnloadResources(some);
    EXPECT_EQ(maker.deleted, 2);
    EXPECT_NE(Find("c"), nullptr);

    // A freed name can be loaded again.
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    EXPECT_EQ(loader->GetResourceCount(), 4);
    loader->UnloadAll();
    EXPECT_EQ(loader->GetResourceCount(), 0);
    EXPECT_EQ(maker.deleted, 6);
    // Two single unloads, then UnloadAll in load order: "a" and "c" from the first load, "b" and
    // "d" from the reload, six deletions in all.
    EXPECT_EQ(hook.events, (Names{"forget b", "forget d", "forget a", "forget c", "forget b", "forget d"}));
    EXPECT_EQ(loader->FindResource("a"), nullptr);
    loader->SetGraphicsHook(nullptr);
}

// The maker clears the caller's script while the first entry is made; the second entry is still
// made from the task's copy.
TEST_F(LoaderFixture, ATaskWorksOnItsOwnCopyOfTheScript) {
    ResourceScript script;
    AddEntry(script, "a");
    AddEntry(script, "b");
    maker.before = [&](const std::string&) {
        script.Clear();  // the caller changing its script mid-load changes nothing
        return true;
    };
    loader->LoadResources(script, LOAD_INLINE, nullptr);
    EXPECT_EQ(loader->GetResourceCount(), 2);
    EXPECT_EQ(script.GetCount(), 0);
}
