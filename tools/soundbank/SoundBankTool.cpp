// soundbank: writes a sound bank from its description.
//   soundbank <description.txt> <out.bnk>   writes the bank, prints the media ids it plays
//   soundbank --check <file.bnk>            reads a bank back and lists its events
#include "SoundBankWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// Reads the whole file through rdbuf into out; an empty file gives an empty string and true.
bool ReadAll(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Prints the bank id, then one line per event with its actions; a first action follows a single
// space and later ones follow "; ". Returns 1 when the file cannot be read or parsed.
int Check(const char* path) {
    std::string bytes;
    if (!ReadAll(path, bytes)) {
        std::fprintf(stderr, "soundbank: cannot read %s\n", path);
        return 1;
    }
    SoundBank::Bank bank;
    std::string error;
    if (!SoundBank::Parse(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), bank, error)) {
        std::fprintf(stderr, "soundbank: %s: %s\n", path, error.c_str());
        return 1;
    }
    std::printf("bank %u\n", bank.id);
    for (const SoundBank::Event& event : bank.events) {
        std::printf("event 0x%08X", event.id);
        const char* separator = " ";
        for (const SoundBank::Action& action : event.actions) {
            std::printf("%s%s media=%u bus=%u volume=%g flags=%u", separator,
                        SoundBank::ActionName(action.type), action.mediaId, action.bus, double(action.volume),
                        action.flags);
            separator = "; ";
        }
        std::printf("\n");
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // "--check" is tested first because both forms take three arguments; any other count prints
    // the usage and returns 2.
    if (argc == 3 && std::string(argv[1]) == "--check")
        return Check(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundbank <description.txt> <out.bnk> | soundbank --check <file.bnk>\n");
        return 2;
    }
    std::string text;
    if (!ReadAll(argv[1], text)) {
        std::fprintf(stderr, "soundbank: cannot read %s\n", argv[1]);
        return 1;
    }
    SoundBankWriter::Writer writer;
    std::string error;
    // Parse and write errors are both reported against the description's path.
    if (!SoundBankWriter::ParseDescription(text, writer, error) || !writer.WriteFile(argv[2], error)) {
        std::fprintf(stderr, "soundbank: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // One line per media id, printed as "<id>.wem".
    for (u32 id : writer.MediaIds())
        std::printf("%u.wem\n", id);
    return 0;
}
