// A process saving in a loop is killed at random moments: the file on disk must always load
// cleanly as one of the states it wrote, never as a torn mix or a damaged file.
#include "Game/State/Globals.h"
#include "StateTestSupport.h"

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SaveCrashTest : public DataFolderTest {};

// Never returns: saves states k = start, start + 1, ... where cash = k, roundCash = 2k and
// bestScore = 3k, and writes one byte to ready once the first of them is on disk.
[[noreturn]] void SaveForever(i32 start, int ready) {
    for (i32 k = start;; ++k) {
        UserData user = *SaveState::Instance()->GetUserData();
        user.cash = k;
        user.roundCash = 2 * k;
        SaveState::Instance()->SetUserData(user);
        StatData stat = *SaveState::Instance()->GetStatData();
        stat.bestScore = 3 * k;
        SaveState::Instance()->SetStatData(stat);
        SaveGame();
        if (k == start) {
            char byte = 1;
            if (write(ready, &byte, 1) != 1)
                _exit(2);
        }
    }
}

TEST_F(SaveCrashTest, KilledWhileSavingTheFileIsAlwaysTheOldOrTheNewState) {
    std::mt19937 random(20261214u);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    i32 lastSeen = 0;
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SaveForever(lastSeen + 1, ready[1]);
        }
        close(ready[1]);
        // Killed at a random moment of its saving loop, once it is in it.
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child died before its first save";
        close(ready[0]);
        usleep(static_cast<useconds_t>(delayUs(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        ASSERT_TRUE(LoadGame()) << "round " << round << ": the file was damaged";
        UserData user = *SaveState::Instance()->GetUserData();
        StatData stat = *SaveState::Instance()->GetStatData();
        ASSERT_EQ(user.roundCash, 2 * user.cash) << "round " << round << ": records of two states mixed";
        ASSERT_EQ(stat.bestScore, 3 * user.cash) << "round " << round << ": records of two states mixed";
        // At least the child's first state is on disk; never one from before it.
        ASSERT_GT(user.cash, lastSeen) << "round " << round << ": an older state came back";
        lastSeen = user.cash;
    }
    EXPECT_TRUE(FilesStartingWith("skarvo.save.damaged-").empty());
    EXPECT_TRUE(FilesStartingWith("skarvo.save.other-key-").empty());
}

}  // namespace
