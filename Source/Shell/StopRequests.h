// Stop requests from outside (SIGTERM, a terminal's Ctrl-C): taken by a thread of their own
// from the first instruction of main. Before the save file is read the process ends at once,
// leaving the file as it was; after, the frame loop ends the run as a closed window does (the
// game saves) and the program exits 0. While that stop is pending no alert waits for a press
// (a message box on screen is closed, and its text goes to stderr) and the loading is cancelled;
// a second stop ends the process at once, by the signal (exit status 130 for SIGINT, 143 for
// SIGTERM).
#pragma once

// The first call in main: blocks SIGTERM and SIGINT in this thread and every thread made
// after it, and starts the thread that takes them.
void StopRequests_Begin();

// The last call in main, before the process's own objects go: from here on a stop leaves them
// alone (a second one still ends the process at once).
void StopRequests_End();

// Whether a stop was asked for (the frame loop looks once a frame).
bool StopRequests_Pending();

// For tests of a stop in the start-up: with SKARVO_HOLD_FOR_STOP=<n>s (TestHolds), the start-up
// says so on stderr ("skarvo: holding before the save is read") and holds here, before the save
// file is read, until a stop request arrives (which ends the process with the file untouched) or
// n seconds have passed (then the start-up goes on). Without that form it returns at once.
void StopRequests_HoldBeforeSaveIfAsked();
