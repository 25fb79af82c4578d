// Any bytes as the program's command line: the input split at zero bytes into arguments
// after the program's name; leading words "SKARVO_DATA_DIR=<value>" are the environment
// instead, as a shell's prefix is. The line goes where main sends it: the data folder's
// options are taken out first, then the option parser reads the rest. A run it accepts has
// values in their ranges; a refusal says why.
#include "../FuzzSupport.h"
#include "Platform/Services/DataFolder.h"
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
    static const std::string kEnv = "SKARVO_DATA_DIR=";
    const char* env = nullptr;
    while (words.size() > 1 && words[1].rfind(kEnv, 0) == 0) {
        env = words[1].c_str() + kEnv.size();
        setenv("SKARVO_DATA_DIR", env, 1);
        words.erase(words.begin() + 1);
        env = getenv("SKARVO_DATA_DIR");
    }
    if (!env)
        unsetenv("SKARVO_DATA_DIR");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    plat::DataFolder_SetOverride("");
    int argc = static_cast<int>(words.size());
    const bool folderOk = plat::DataFolder_ParseArgs(argc, argv.data());
    // What is left is the line without the data folder's options, in order, ended by null.
    FuzzCheck(argc >= 1 && argc <= static_cast<int>(words.size()) && argv[argc] == nullptr);
    bool named = false;  // a folder given by option or environment
    size_t from = 0;
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        FuzzCheck(arg != "--data-dir" && arg.rfind("--data-dir=", 0) != 0);
        while (from < words.size() && words[from].c_str() != argv[i])
            from++;
        FuzzCheck(from < words.size());
        from++;
    }
    for (const std::string& w : words)
        named = named || w == "--data-dir" || w.rfind("--data-dir=", 0) == 0;
    const std::string folder = plat::DataFolder_Path();
    FuzzCheck(!folder.empty());
    if (folderOk && (named || (env && env[0])))
        FuzzCheck(folder[0] == '/');
    plat::DataFolder_SetOverride("");
    if (!folderOk)
        return 0;  // main stops here with its usage message

    ShellOptions options;
    CString<char> error;
    ShellParse result = ShellOptions_Parse(argc, argv.data(), &options, &error);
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
