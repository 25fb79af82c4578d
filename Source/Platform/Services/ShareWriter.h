// The share sheet on the desktop: the GIF and the text go into <data>/shared/ under a new
// name (skarvo-<date>-<n>.gif and .txt), and the log says where.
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
