// The wait for a service client's answers as a test program chooses it (see AnswerWaitChoice.h).
#include "AnswerWaitChoice.h"

#include "Platform/Services/AnswerWaitChoice.h"
#include "Platform/Services/WorkQueue.h"

#include <atomic>

namespace {
std::atomic<int> gWaitMs{plat::kAnswerWaitMs};
}  // namespace

namespace plat {

void AnswerWait_SetMilliseconds(int ms) {
    gWaitMs.store(ms);
}

namespace answer_wait_choice {

int Milliseconds() {
    return gWaitMs.load();
}

}  // namespace answer_wait_choice

}  // namespace plat
