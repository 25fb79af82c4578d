// skarvo-picture-decoder: decodes one picture for the game (see HelperPrograms.h). The decoder
// library is old and not hardened against hostile data (overflows, assertions), and pictures come
// from outside: whatever one does to the decoder ends with this program, and the game only reads
// back the pixels.
#include "Platform/Programs/HelperPrograms.h"

#include <SOIL/SOIL.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool Put(const void* bytes, size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t put = write(STDOUT_FILENO, at, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        size -= size_t(put);
    }
    return true;
}

int Refuse(const char* why) {
    const uint32_t none[2] = {0, 0};
    return Put(none, sizeof none) && Put(why, strlen(why)) ? 0 : 2;
}

}  // namespace

int main() {
    // Ends itself if the decoder hangs, whether or not the game still waits for it.
    alarm(plat::kPictureTimeLimitSeconds);
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 2;
        if (got == 0)
            break;
        if (data.size() + size_t(got) > plat::kPictureMaxInput)
            return Refuse("picture too large");
        data.insert(data.end(), buffer, buffer + got);
    }
    if (data.empty())
        return Refuse("no picture data");
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels =
        SOIL_load_image_from_memory(data.data(), int(data.size()), &w, &h, &channels, SOIL_LOAD_RGBA);
    if (!pixels)
        return Refuse(SOIL_last_result());
    int status = 0;
    if (w <= 0 || h <= 0 || uint32_t(w) > plat::kPictureMaxSide || uint32_t(h) > plat::kPictureMaxSide) {
        status = Refuse("picture too large");
    } else {
        const uint32_t size[2] = {uint32_t(w), uint32_t(h)};
        status = Put(size, sizeof size) && Put(pixels, size_t(w) * size_t(h) * 4) ? 0 : 2;
    }
    SOIL_free_image_data(pixels);
    return status;
}
