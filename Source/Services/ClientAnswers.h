// A bridge's clients of one kind at exit and on a fixed step: the one a test put in place of the
// process's own (null: none) and every one of the kind that the process made.
#pragma once

#include "Platform/Services/AnswerWaitChoice.h"
#include "Platform/Services/MadeClients.h"

// At exit: what was asked gets a moment to be answered, then none of them answers any more.
template <class Client>
void StopClientAnswers(Client* injected, plat::MadeClients<Client>& made) {
    if (injected)
        injected->StopAnswering();
    made.StopAll();
}

// Waits for each to answer what was asked of it, up to the answer wait (AnswerWaitChoice.h) each;
// false when one had not when its wait ended.
template <class Client>
bool AwaitClientAnswers(Client* injected, plat::MadeClients<Client>& made) {
    const int waitMs = plat::answer_wait_choice::Milliseconds();
    const bool idle = !injected || injected->WaitIdle(waitMs);
    return made.WaitAllIdle(waitMs) && idle;
}
