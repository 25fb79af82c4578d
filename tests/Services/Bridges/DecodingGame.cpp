// A game that ends while a friend's picture is being decoded: it takes the data folder's lock,
// starts decoding a picture whose decoder child stays alive (held by the decoder's test hook),
// and exits as soon as the child has written its process id.
// Usage: decoding_game <data folder> <file for the child's process id>
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const char* gPidPath = nullptr;

// In the decoder's child: tells its id, then stays until the test ends it (or a long alarm).
void HoldChild() {
    alarm(600);
    const std::string temp = std::string(gPidPath) + ".part";
    if (FILE* f = fopen(temp.c_str(), "w")) {
        fprintf(f, "%d\n", (int)getpid());
        fclose(f);
        rename(temp.c_str(), gPidPath);
    }
    for (;;)
        pause();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    gPidPath = argv[2];
    plat::DataFolder_SetOverride(argv[1]);
    std::string why;
    if (plat::DataFolder_Lock(&why) != plat::DataFolderLock::Taken) {
        fprintf(stderr, "decoding_game: %s\n", why.c_str());
        return 3;
    }
    plat::DecodePicture_SetChildHook(&HoldChild);
    std::thread([] {
        static const unsigned char kPicture[] = "not really a picture";
        std::vector<unsigned char> rgba;
        std::string error;
        plat::DecodePictureRGBA(kPicture, sizeof kPicture, 4, 4, &rgba, &error);
    }).detach();
    // Ends as a game does when its window closes, with the picture still being decoded.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (access(gPidPath, F_OK) != 0) {
        if (std::chrono::steady_clock::now() > end) {
            fprintf(stderr, "decoding_game: the decoder never started\n");
            _exit(4);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    _exit(0);
}
