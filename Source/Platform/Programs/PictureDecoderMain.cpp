// skarvo-picture-decoder: decodes one picture for the game (see HelperPrograms.h). Pictures come
// from outside and the decoding library is old and not hardened against hostile data: the
// picture is screened before it is decoded (Platform/Picture), and whatever still goes wrong in
// the library ends with this program, which also caps its own memory; the game only reads back
// the pixels.
#include "Platform/Picture/PictureDecoder.h"
#include "Platform/Process/ReadAll.h"
#include "Platform/Programs/HelperPrograms.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PICTURE_DECODER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PICTURE_DECODER_SANITIZED 1
#endif
#endif

namespace {

#ifndef PICTURE_DECODER_SANITIZED
// Room for the largest input, the largest picture decoded and the library's copies of it, far
// below what a hostile header would make the library ask for.
constexpr rlim_t kAddressSpaceLimit = rlim_t(768) << 20;
#endif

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
    // Ending by its limits leaves nothing behind, whatever the shell's limits: no core file (the
    // processor-time limit's signal would dump one), not even to a program that collects them, and
    // none in the folder the game was started from.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (chdir("/") != 0)
        return 2;
    // Ends itself if the decoder spins or hangs, whether or not the game still waits for it: by
    // the processor time it used (SIGXCPU, then SIGKILL a second later), or by the clock.
    const rlimit cpu = {rlim_t(plat::kPictureCpuLimitSeconds), rlim_t(plat::kPictureCpuLimitSeconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(plat::kPictureTimeLimitSeconds);
#ifndef PICTURE_DECODER_SANITIZED
    // A picture the screen lets through still cannot take the machine. (Not under AddressSanitizer
    // or ThreadSanitizer: they reserve terabytes of address space for their shadow memory at start.)
    const rlimit cap = {kAddressSpaceLimit, kAddressSpaceLimit};
    setrlimit(RLIMIT_AS, &cap);
#endif
    std::string data;
    switch (plat::ReadAll(STDIN_FILENO, plat::kPictureMaxInput, &data)) {
        case plat::ReadAllResult::TooLong:
            return Refuse("picture too large");
        case plat::ReadAllResult::Failed:
            return 2;
        case plat::ReadAllResult::Read:
            break;
    }
    const plat::DecodedPicture picture = plat::Picture_Decode(
        reinterpret_cast<const unsigned char*>(data.data()), data.size(), plat::kPictureMaxSide);
    if (!picture.ok)
        return Refuse(picture.why.c_str());
    const uint32_t size[2] = {picture.width, picture.height};
    return Put(size, sizeof size) && Put(picture.rgba.data(), picture.rgba.size()) ? 0 : 2;
}
