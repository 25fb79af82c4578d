// The one folder everything the game writes lives in (save file, user defaults, analytics
// log, cloud/leaderboard database, shared GIFs). Resolution order: --data-dir on the command
// line (or DataFolder_SetOverride), the environment variable SKARVO_DATA_DIR,
// $XDG_DATA_HOME/skarvo, ~/.local/share/skarvo. Created with mode 0700 on first use.
#pragma once

#include <string>

namespace plat {

// Takes "--data-dir <path>" or "--data-dir=<path>" out of argv (argc is adjusted). Call it
// first thing in main: relative folders (option or SKARVO_DATA_DIR) are fixed against the
// starting directory. Returns false when the option is present without a path.
bool DataFolder_ParseArgs(int& argc, char** argv);

// An empty path clears the override; a relative one is made absolute now.
void DataFolder_SetOverride(const std::string& path);

// The resolved folder (not created).
std::string DataFolder_Path();

// Why the resolved folder can never be a data folder: it, or a folder on its way, is a file (a
// mistake in --data-dir or SKARVO_DATA_DIR). Empty when it can be, made or not yet.
std::string DataFolder_WhyNotAFolder();
// Makes the data folder and the folders on its way (a parent that is not writable stops it).
// Empty when the folder is there; else why not, following "the data folder ": "DIR cannot be
// made: cannot create PART: reason".
std::string DataFolder_Make();

// Creates the folder (and missing parents) with mode 0700. False with a message on failure.
bool DataFolder_Ensure(std::string* error = nullptr);

// <data>/<name>, with the folder created; empty when the folder cannot be made.
std::string DataFolder_File(const std::string& name);

enum class DataFolderLock { Taken, Busy, Unavailable };
// One game per data folder: an exclusive lock on <data>/skarvo.lock, held until the process
// ends. Busy when another process holds it; Unavailable when the folder or the lock file cannot
// be made (a read-only folder: the game runs on and tells of the saves it cannot write; a folder
// that cannot be made at all the game has refused before, with DataFolder_Make). *error
// says what happened when not Taken. Once taken, what unfinished writes left is removed.
DataFolderLock DataFolder_Lock(std::string* error);
// Whether this process holds the lock of the data folder as it resolves now.
bool DataFolder_Locked();

// The folder of <data> the shares are written to.
constexpr const char* kSharedFolder = "shared";
// A file written whole is written under its final name plus this first, and renamed once
// complete; a game killed meanwhile leaves that temporary file behind.
constexpr const char* kPartialSuffix = ".partial";

// Removes the temporary files that writes which never finished left in <data>/shared, and the
// text of a share whose GIF never got its name, each named in the log; returns how many were
// removed. A temporary file whose final name is there is a second name of that finished file:
// only it goes. The text goes before its GIF's temporary file, so that a launch killed in
// between leaves what the next one takes the same way. Only safe while no other game uses the
// folder: DataFolder_Lock runs it once the lock is taken.
int DataFolder_RemovePartials();

// Creates one folder path with mode 0700, parents included. True when it exists afterwards.
bool MakeDirs0700(const std::string& path, std::string* error);

}  // namespace plat
