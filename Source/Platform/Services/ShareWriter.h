// The share sheet on the desktop: the GIF and the text go into <data>/shared/ under a new
// name (skarvo-<date>-<n>.gif and .txt), and the log says where.
//
// A file only ever appears under its final name whole: each is written as <final>.partial,
// flushed to the disk, then renamed (the text before the GIF, so a GIF always has its text),
// and the folder is flushed after. A game killed meanwhile leaves .partial files only; the
// next game on the data folder removes them when it takes the folder's lock.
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

}  // namespace plat
