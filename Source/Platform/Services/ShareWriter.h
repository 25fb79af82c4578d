// The share sheet on the desktop: the GIF and the text go into <data>/shared/ under a new
// name (skarvo-<date>-<n>.gif and .txt), and the log says where.
//
// A file only ever appears under its final name whole: each is written as <final>.partial,
// flushed to the disk, then renamed (the text before the GIF, so a GIF always has its text),
// and the folder is flushed after. A game killed meanwhile leaves .partial files only, a text
// whose GIF is still .partial, or a .partial that is a second name of its published file; the
// next game on the data folder clears them when it takes the folder's lock (DataFolder.h), so
// that no text is left without its GIF and no whole share is lost. A folder that cannot be
// flushed leaves the share written (the log says it may not survive a power loss).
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
// is removed; where it cannot link either, it is renamed to the name once seen free, which only
// the game holding the data folder's lock does (-1 and ENOLCK without it).
int RenameNoReplace(const char* from, const char* to);

}  // namespace plat
