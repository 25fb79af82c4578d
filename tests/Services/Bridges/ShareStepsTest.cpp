// How a share's files get their final names on file systems that lack a way to rename without
// replacing, and what a game killed at any step of a share, or of the launch's clean-up after it,
// leaves: never a text without its GIF, never a whole share lost, never a file overwritten. The
// file system calls go through the test's own steps (ShareStepsSeam.h).
#include "BridgeTestSupport.h"
#include "ShareStepsSeam.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/ShareWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ShareSteps = BridgeTest;
using share_seam::Step;

const std::string kGif("GIF89a\x01\x00\x01\x00", 10);

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Made(const std::vector<Step>& calls, Step step) {
    return std::find(calls.begin(), calls.end(), step) != calls.end();
}

// The errors by which a file system says it has no such call or flag: too old a kernel or C
// library, a sandbox, a FUSE mount, a virtual machine's shared folder, a network file system.
const int kNoSuchWay[] = {ENOSYS, EINVAL, EPERM, EOPNOTSUPP, EXDEV};

// Whichever of those errors the rename without replacing gives, the share is published by a link;
// where the link gives it too, by a rename to the name seen free (this game holds the folder's
// lock). Either way the share is whole and nothing temporary is left.
TEST_F(ShareSteps, AShareIsPublishedOnAFileSystemWithoutAWay) {
    std::string why;
    ASSERT_EQ(plat::DataFolder_Lock(&why), plat::DataFolderLock::Taken) << why;
    for (const int error : kNoSuchWay) {
        for (const bool linkToo : {false, true}) {
            SCOPED_TRACE(std::string(strerror(error)) + (linkToo ? " from the link too" : ""));
            share_seam::Scope seam;
            share_seam::Fail(Step::RenameNoReplace, error);
            if (linkToo)
                share_seam::Fail(Step::Link, error);
            const plat::ShareResult r = plat::Share_Write("text", "", kGif.data(), kGif.size());
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(ReadFile(r.gifPath), kGif);
            EXPECT_EQ(ReadFile(r.textPath), "text\n");
            const std::vector<Step> calls = share_seam::Calls();
            EXPECT_EQ(Made(calls, Step::Link), true);
            EXPECT_EQ(Made(calls, Step::Rename), linkToo);
            for (const std::string& name : Names(DataDir() + "/shared"))
                EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
        }
    }
}

// A failure that is not a missing way fails the share with its reason, without trying another way;
// a file system without either way fails it too where the game does not hold the data folder's
// lock (another game could be choosing the same name). Nothing is left behind.
TEST_F(ShareSteps, AShareThatCannotBePublishedSaysWhyAndLeavesNothing) {
    struct Case {
        const char* what;
        int renameError, linkError;
        std::string reason;
    };
    const Case cases[] = {
        {"a disk error", EIO, 0, strerror(EIO)},
        {"a read-only file system", EROFS, 0, strerror(EROFS)},
        {"a link refused for a disk error", EOPNOTSUPP, EIO, strerror(EIO)},
        {"no way but a rename, and no lock", ENOSYS, EPERM,
         "this file system can neither rename a file without replacing another nor link it, and the data "
         "folder is not locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        share_seam::Scope seam;
        share_seam::Fail(Step::RenameNoReplace, c.renameError);
        share_seam::Fail(Step::Link, c.linkError);
        const plat::ShareResult r = plat::Share_Write("text", "", kGif.data(), kGif.size());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("cannot write " + DataDir() + "/shared/skarvo-"), std::string::npos)
            << r.error;
        EXPECT_NE(r.error.find(".txt: " + c.reason), std::string::npos) << r.error;
        EXPECT_EQ(Made(share_seam::Calls(), Step::Link), c.linkError != 0);
        EXPECT_FALSE(Made(share_seam::Calls(), Step::Rename));
        EXPECT_EQ(Names(DataDir() + "/shared"), std::vector<std::string>());
    }
}

// Runs work in a child process and returns whether it got to its end, rather than being stopped
// at the call the work set (as a kill there would).
bool RunToTheEnd(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot fork: " << strerror(errno);
        return true;
    }
    if (child == 0) {
        share_seam::Reset();
        work();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != share_seam::kStoppedExit)) {
        ADD_FAILURE() << "the child failed: " << status;
        return true;
    }
    return WEXITSTATUS(status) == 0;
}

// A game killed between any two steps of a share (the renames, links and removals that name its
// files and the flush of the folder), on each kind of file system, then the next launch killed
// between any two steps of its clean-up, then a launch that finishes it: no text is left without
// its GIF, a share whose GIF and text both had their names is whole, nothing temporary is left,
// and the files of earlier shares are untouched.
TEST_F(ShareSteps, NoKillLeavesATextWithoutItsGifOrLosesAWholeShare) {
    struct Way {
        const char* what;
        int renameError, linkError;
    };
    const Way ways[] = {
        {"renamed without replacing", 0, 0},
        {"linked", EINVAL, 0},
        {"renamed to a free name", ENOSYS, EOPNOTSUPP},
    };
    const std::vector<std::pair<std::string, std::string>> earlier = {
        {"skarvo-20250101-000000-1.gif", "GIF of an earlier share"},
        {"skarvo-20250101-000000-1.txt", "its text\n"},
        {"skarvo-20250101-000000-2.txt", "a share without a GIF\n"},
    };
    const auto isEarlier = [&](const std::string& name) {
        return std::any_of(earlier.begin(), earlier.end(),
                           [&](const auto& file) { return file.first == name; });
    };
    const int kMostSteps = 32;
    share_seam::Scope seam;
    int runs = 0;
    for (const Way& way : ways) {
        int wholeAtTheKill = 0, secondNames = 0;
        bool shared = false;
        for (int k = 0; !shared; k++) {
            ASSERT_LT(k, kMostSteps) << way.what << ": a share that never ends";
            bool cleared = false;
            for (int j = 0; !cleared; j++) {
                ASSERT_LT(j, kMostSteps) << way.what << ": a clean-up that never ends";
                SCOPED_TRACE(std::string(way.what) + ", killed before step " + std::to_string(k) +
                             ", the next launch before step " + std::to_string(j));
                const std::string run = std::to_string(runs++), folder = DataPath(run + "/shared");
                plat::DataFolder_SetOverride(DataPath(run));
                ASSERT_TRUE(plat::MakeDirs0700(folder, nullptr));
                for (const auto& [name, content] : earlier)
                    WriteFile(run + "/shared/" + name, content);

                shared = RunToTheEnd([&] {
                    std::string why;
                    if (plat::DataFolder_Lock(&why) != plat::DataFolderLock::Taken)
                        _exit(3);
                    share_seam::Fail(Step::RenameNoReplace, way.renameError);
                    share_seam::Fail(Step::Link, way.linkError);
                    share_seam::StopBefore(k);
                    if (!plat::Share_Write("text", "", kGif.data(), kGif.size()).ok)
                        _exit(4);
                });
                std::string base;
                for (const std::string& name : Names(folder))
                    if (!isEarlier(name))
                        base = folder + "/" + name.substr(0, name.find('.'));
                const bool whole = !base.empty() && IsFile(base + ".gif") && IsFile(base + ".txt");
                if (!base.empty() && IsFile(base + ".gif")) {
                    EXPECT_TRUE(IsFile(base + ".txt")) << "a GIF under its name without its text";
                }
                wholeAtTheKill += whole;
                secondNames += whole && IsFile(base + ".gif.partial");

                cleared = RunToTheEnd([&] {
                    share_seam::StopBefore(j);
                    std::string why;
                    if (plat::DataFolder_Lock(&why) != plat::DataFolderLock::Taken)
                        _exit(3);
                });
                plat::DataFolder_RemovePartials();  // the launch after, which finishes

                for (const auto& [name, content] : earlier)
                    EXPECT_EQ(ReadFile(folder + "/" + name), content) << name;
                for (const std::string& name : Names(folder))
                    EXPECT_TRUE(isEarlier(name) || name.find(".partial") == std::string::npos) << name;
                if (base.empty())
                    continue;
                EXPECT_EQ(IsFile(base + ".gif"), IsFile(base + ".txt"))
                    << "a text without its GIF, or the reverse";
                if (whole) {
                    EXPECT_EQ(ReadFile(base + ".gif"), kGif) << "a whole share was lost";
                    EXPECT_EQ(ReadFile(base + ".txt"), "text\n") << "a whole share was lost";
                }
            }
        }
        SCOPED_TRACE(way.what);
        // The sweep went through kills before the share was whole and after.
        EXPECT_GT(wholeAtTheKill, 0);
        if (way.renameError && !way.linkError) {
            EXPECT_GT(secondNames, 0) << "no kill fell between a link and its removal";
        }
    }
    plat::DataFolder_SetOverride(DataDir());
}

}  // namespace
