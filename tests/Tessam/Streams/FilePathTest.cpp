// Tests of file paths: folders, names, extensions.
#include "Tessam/FilePath.h"

#include <gtest/gtest.h>

TEST(FilePath, SplitsIntoParts) {
    struct Case {
        const char* text;
        const char* path;
        const char* folder;
        const char* fileName;
        const char* name;
        const char* extension;
    };
    // Backslashes become slashes, and the folder keeps its closing slash or colon. The extension
    // follows the last dot of the file name only, so "a.b/c" has none and ".hidden" has an empty
    // name.
    const Case cases[] = {
        {"a\\b/c.tar.gz", "a/b/c.tar.gz", "a/b/", "c.tar.gz", "c.tar", "gz"},
        {"c:x", "c:x", "c:", "x", "x", ""},
        {"readme", "readme", "", "readme", "readme", ""},
        {"media/.hidden", "media/.hidden", "media/", ".hidden", "", "hidden"},
        {"media\\sound\\1.bnk", "media/sound/1.bnk", "media/sound/", "1.bnk", "1", "bnk"},
        {"dir/", "dir/", "dir/", "", "", ""},
        {"", "", "", "", "", ""},
        {"a.b/c", "a.b/c", "a.b/", "c", "c", ""},
    };
    for (const Case& c : cases) {
        FilePath p(c.text);
        EXPECT_STREQ(p.path.c_str(), c.path) << c.text;
        EXPECT_STREQ(p.folder.c_str(), c.folder) << c.text;
        EXPECT_STREQ(p.fileName.c_str(), c.fileName) << c.text;
        EXPECT_STREQ(p.name.c_str(), c.name) << c.text;
        EXPECT_STREQ(p.extension.c_str(), c.extension) << c.text;
    }
}

TEST(FilePath, SetFolderAndFileNameRebuildThePath) {
    FilePath p;
    // A slash is added after a folder given without one, and an empty folder leaves just the file
    // name.
    p.SetFolder("media");
    p.SetFileName("a.png");
    EXPECT_STREQ(p.path.c_str(), "media/a.png");
    EXPECT_STREQ(p.name.c_str(), "a");
    EXPECT_STREQ(p.extension.c_str(), "png");

    p.SetFolder("media/fonts/");
    EXPECT_STREQ(p.path.c_str(), "media/fonts/a.png");
    p.SetFolder("");
    EXPECT_STREQ(p.path.c_str(), "a.png");

    FilePath copy;
    // The copy holds its own path, which is unchanged when p gets a new file name.
    copy = p;
    p.SetFileName("b.txt");
    EXPECT_STREQ(copy.path.c_str(), "a.png");
    EXPECT_STREQ(p.path.c_str(), "b.txt");
}
