// The file system calls of the share writer and of the launch's clean-up (see ShareSteps.h).
#include "Platform/Services/ShareSteps.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace plat::share_steps {

int RenameNoReplace(const char* from, const char* to) {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int Link(const char* from, const char* to) {
    return link(from, to);
}

int Rename(const char* from, const char* to) {
    return rename(from, to);
}

int Unlink(const char* path) {
    return unlink(path);
}

int FlushFolder(int fd) {
    return fsync(fd);
}

}  // namespace plat::share_steps
