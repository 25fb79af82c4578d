// A game that ends while a friend's picture is being decoded: it takes the data folder's lock,
// starts decoding a picture with a decoder that stays (a stand-in that writes its process id and
// waits), and exits as soon as the decoder has written its id.
// Usage: decoding_game <data folder> <file for the decoder's process id> <stand-in decoder>
#include "../../Support/DecoderChoice.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const char* pidPath = argv[2];
    plat::DataFolder_SetOverride(argv[1]);
    std::string why;
    if (plat::DataFolder_Lock(&why) != plat::DataFolderLock::Taken) {
        fprintf(stderr, "decoding_game: %s\n", why.c_str());
        return 3;
    }
    plat::DecodePicture_SetProgram(argv[3]);
    std::thread([] {
        static const unsigned char kPicture[] = "not really a picture";
        std::vector<unsigned char> rgba;
        std::string error;
        plat::DecodePictureRGBA(kPicture, sizeof kPicture, 4, 4, &rgba, &error);
    }).detach();
    // Ends as a game does when its window closes, with the picture still being decoded.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (access(pidPath, F_OK) != 0) {
        if (std::chrono::steady_clock::now() > end) {
            fprintf(stderr, "decoding_game: the decoder never started\n");
            _exit(4);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    _exit(0);
}
