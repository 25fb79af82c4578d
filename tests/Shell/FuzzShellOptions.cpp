// Any bytes as the program's command line: the input split at zero bytes into arguments
// after the program's name. A run it accepts has values in their ranges; a refusal says why.
#include "../FuzzSupport.h"
#include "Shell/ShellOptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::vector<std::string> words(1, "skarvo");
    words.emplace_back();
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back().push_back(static_cast<char>(data[i]));
    }
    if (size == 0)
        words.pop_back();
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    ShellOptions options;
    CString<char> error;
    ShellParse result = ShellOptions_Parse(static_cast<int>(words.size()), argv.data(), &options, &error);
    if (result == ShellParse::Error) {
        FuzzCheck(error.GetLength() > 0);
    } else if (result == ShellParse::Run) {
        FuzzCheck(options.frames == -1 || (options.frames >= 1 && options.frames <= 1000000000));
        // File names are made absolute against the starting folder.
        FuzzCheck(options.tapsPath.GetLength() == 0 || options.tapsPath.c_str()[0] == '/');
        FuzzCheck(options.screenshotPath.GetLength() == 0 || options.screenshotPath.c_str()[0] == '/');
        FuzzCheck(options.hasSeed || options.seed == 0);
    }
    (void)ShellOptions_Usage();
    return 0;
}
