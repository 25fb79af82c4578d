// Starts other programs: the game's own helper programs (the picture decoder, the message box),
// the browser's opener, the game itself for its figures. Every one is started with posix_spawn,
// never in a bare fork of the game: a fork of a threaded process can wait for ever on a lock
// another thread held at the moment of the fork (the allocator's, stdio's). It starts with no
// signal blocked and every signal at its default, whatever the game's threads block or ignore,
// and holds none of the game's open files but its standard input, output and error.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

struct ChildSetup {
    std::vector<std::string> args;  // args[0]: the program
    bool searchPath = false;        // args[0] is looked for in PATH when it has no slash
    bool pipeIn = false;            // standard input: a pipe from us (else /dev/null)
    bool pipeOut = false;           // standard output: a pipe to us (else ours)
    bool quietErrors = false;       // standard error: /dev/null (else ours)
    bool ownGroup = false;          // it leads a process group of its own, which a kill ends whole
    bool pipeErr = false;           // standard error: a pipe to us (before quietErrors)
    std::string outFile, errFile;   // standard output, error: this file, made or emptied (after the pipes)
    bool ownEnvironment = false;    // its environment is `environment` (else ours)
    std::vector<std::string> environment;
};

struct ChildStarted {
    int pid = -1;  // -1: not started, the reason in error
    int in = -1;   // our ends of the pipes asked for (close-on-exec), -1 otherwise
    int out = -1;
    int err = -1;
    int error = 0;
};

// Starts the program; the caller closes the pipes and waits for the program.
ChildStarted Child_Start(const ChildSetup& setup);

struct ChildRun {
    ChildSetup setup;        // pipeIn, pipeOut and pipeErr are set by Child_Run
    std::string input;       // written to its standard input while its output is read; empty: no input
    size_t outputLimit = 0;  // more output than this ends it (0: any amount)
    int timeLimitMs = 0;     // it is ended once it has run this long (0: no limit)
    // Holds the program's id while it runs: set once it has started, back to 0 once it has
    // ended and, with ownGroup, the rest of its group has been ended (the id is not yet free for
    // another process then). Another thread can end it meanwhile with Child_EndGroup.
    std::atomic<int>* running = nullptr;
};

struct ChildOutput {
    bool started = false;        // the program could be started
    int startError = 0;          // why not (an errno value)
    int status = 0;              // its wait status (as waitpid gives it) once started
    std::string out;             // all it wrote to its standard output
    bool timedOut = false;       // ended by the time limit
    bool outputTooLong = false;  // ended by the output limit

    // Started, ended on its own and exited with 0.
    bool Succeeded() const;
};

// Runs the program to its end: its input is written and its output read at the same time (it may
// write before it has read all), until it has ended. A program past a limit is killed. With
// ownGroup, whatever is left of its group once it has ended is killed too.
ChildOutput Child_Run(const ChildRun& run);

// Runs args[0] with args as its arguments, no input, its standard error ours, and returns what it
// wrote to its standard output.
ChildOutput Child_RunAndRead(const std::vector<std::string>& args);

// Kills the process group of a running Child_Run (its ownGroup set), if one runs. Any thread.
void Child_EndGroup(const std::atomic<int>& running);

// Where one of the game's own programs is: beside the game's executable, or in the folder that
// SKARVO_PROGRAM_DIR names (set for the test programs, which are not beside the game) when it
// is an absolute path (another is refused with a line on stderr). Empty when the game's
// executable cannot be told: a program is never looked for in the current folder, where anyone
// could have put one of that name.
std::string Child_ProgramPath(const char* name);

// The program of that name in the folder given (an absolute path; null or any other is not
// used), else in the folder of the executable at that path (an absolute one); empty when neither
// is absolute.
std::string Child_ProgramFor(const char* folder, const std::string& executable, const char* name);

}  // namespace plat
