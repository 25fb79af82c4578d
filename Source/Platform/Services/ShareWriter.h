// The share sheet on the desktop: the GIF and the text go into <data>/shared/ under a new
// name (skarvo-<date>-<n>.gif and .txt), and the log says where.
//
// A file only ever appears under its final name whole: each is written as <final>.partial,
// flushed to the disk, then renamed (the text before the GIF, so a GIF always has its text),
// and the folder is flushed after. A game killed meanwhile leaves .partial files only, or a text
// whose GIF is still .partial; the next game on the data folder removes them when it takes the
// folder's lock. A folder that cannot be flushed leaves the share written (the log says it may
// not survive a power loss).
#pragma once

#include <cstddef>
#include <string>

namespace plat {

struct ShareResult {
    bool ok = false;
    std::string gifPath;   // empty when no data was given
    std::string textPath;  // empty when both texts were empty
    std::string error;
};

ShareResult Share_Write(const std::string& text, const std::string& text2, const void* data, size_t size);

// Renames from to to, never taking the place of a file already there (-1 and EEXIST then). Where
// the file system cannot rename so, the file is given its new name as a second link and the first
// is removed; byLink takes that way on any file system (for tests).
int RenameNoReplace(const char* from, const char* to, bool byLink = false);

// For tests: what flushes the shared folder once the files are renamed (null: fsync).
void Share_SetFolderFlush(int (*flush)(int fd));

}  // namespace plat
