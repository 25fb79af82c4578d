// How long a fixed-step run waits for a service client's answers, as a test program chooses it:
// the test program's own definition of Platform/Services/AnswerWaitChoice.h (AnswerWaitChoice.cpp,
// which a test program that sets it compiles in; the game's own file then stays out of it).
#pragma once

namespace plat {

// The wait for each client's answers from now on; kAnswerWaitMs until a test sets another.
void AnswerWait_SetMilliseconds(int ms);

}  // namespace plat
