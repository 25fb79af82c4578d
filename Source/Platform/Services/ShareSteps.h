// The single calls to the file system by which a share's files get their final names, and by
// which the launch removes what an unfinished share left. The game's own are in ShareSteps.cpp, a
// file of its own: a test program links its own definitions instead, to fail any of these calls
// with the error a file system gives, or to end the program before one as a kill would.
#pragma once

namespace plat::share_steps {

// renameat2 with RENAME_NOREPLACE: never takes the place of a file (-1 and EEXIST then).
int RenameNoReplace(const char* from, const char* to);
// link: a second name, never one in use.
int Link(const char* from, const char* to);
// rename, which replaces whatever has that name.
int Rename(const char* from, const char* to);
int Unlink(const char* path);
// fsync of the open folder, making its renames last.
int FlushFolder(int fd);

}  // namespace plat::share_steps
