// The game's own wait for a service client's answers (see AnswerWaitChoice.h).
#include "Platform/Services/AnswerWaitChoice.h"

#include "Platform/Services/WorkQueue.h"

namespace plat::answer_wait_choice {

int Milliseconds() {
    return kAnswerWaitMs;
}

}  // namespace plat::answer_wait_choice
