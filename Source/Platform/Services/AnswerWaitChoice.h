// How long a run on a fixed step waits after a frame for a service client to answer what was
// asked: kAnswerWaitMs. In a file of its own (AnswerWaitChoice.cpp): a test program links its own
// definition instead, to reach the bound without waiting that long.
#pragma once

namespace plat::answer_wait_choice {

int Milliseconds();

}  // namespace plat::answer_wait_choice
