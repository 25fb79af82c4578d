// Fuzzes the sound-bank parser: banks are read from the pack or from plain files.
#include "Platform/Sound/SoundBankFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundBank::Bank bank;
    std::string error;
    if (SoundBank::Parse(data, size, bank, error)) {
        size_t actions = 0;
        for (const SoundBank::Event& e : bank.events)
            actions += e.actions.size();
        (void)actions;
    }
    return 0;
}
