// For the game's own small programs: their whole standard input (what the game writes them)
// read to its end.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

enum class ReadAllResult { Read, TooLong, Failed };

// Reads the descriptor to its end into *into. More than limit bytes (0: any amount) stops the
// reading with TooLong; a read error with Failed (what was read so far stays in *into).
ReadAllResult ReadAll(int fd, size_t limit, std::string* into);

}  // namespace plat
