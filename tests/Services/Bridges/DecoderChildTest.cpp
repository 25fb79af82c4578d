// The picture decoder's child process holds nothing of the game that forked it: a game that
// ended while a decoder child still runs leaves its data folder free for the next game.
#include "../../Support/TempFolder.h"

#include "Platform/Services/DataFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

TEST(DecoderChild, AGameRestartedWhileTheDecoderRunsGetsTheDataFolder) {
    const std::string dir = MakeTempDir("skarvo-decoder");
    ASSERT_FALSE(dir.empty());
    const std::string data = dir + "/data", pidPath = dir + "/child.pid";
    std::vector<std::string> args = {DECODING_GAME_PATH, data, pidPath};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t game = 0;
    ASSERT_EQ(posix_spawn(&game, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first game failed: " << status;

    int child = 0;
    std::ifstream(pidPath) >> child;
    ASSERT_GT(child, 0);
    struct EndChild {
        int pid;
        ~EndChild() { kill(pid, SIGKILL); }
    } endChild{child};
    EXPECT_EQ(kill(child, 0), 0) << "the decoder child should still be running";

    plat::DataFolder_SetOverride(data);
    std::string why;
    EXPECT_EQ(plat::DataFolder_Lock(&why), plat::DataFolderLock::Taken) << why;
    plat::DataFolder_SetOverride("");
    RemoveTree(dir);
}

}  // namespace
