// Writes the sound kit's banks (layout in Platform/Sound/SoundBankFormat.h) and its media (WAV PCM16).
// (implementation)
#include "SoundBankWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace SoundBankWriter {
namespace {
// Appends v in little-endian order, lowest byte first; for example 0x12345678 becomes 78 56 34 12.
// Both the bank fields and the WAV header rely on this order.
void PutU32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(v >> (8 * i)));
}

// The same little-endian order for 16-bit fields: 0x0102 is written as 02 01.
void PutU16(std::vector<u8>& out, u16 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}

// Builds an action without checking it. A bus above 255 is clamped to 255 so that, for example,
// 256 does not wrap to bus 0 in the u8 field; CheckAction then judges the clamped value.
SoundBank::Action Make(u8 type, u32 mediaId, u32 bus, f32 volume, u8 flags) {
    SoundBank::Action action;
    action.type = type;
    action.mediaId = mediaId;
    action.bus = u8(bus > 255 ? 255 : bus);
    action.volume = volume;
    action.flags = flags;
    return action;
}

// Tests run in order and the first failure sets error and skips the rest. Any type from Play
// through UnmuteBus counts as known. Volume must be finite, so NaN and infinity fail even though
// they pass no comparison.
bool CheckAction(const SoundBank::Action& action, std::string& error) {
    if (action.type < SoundBank::Play || action.type > SoundBank::UnmuteBus)
        error = "unknown action type";
    else if (action.bus > SoundBank::kMaxBus)
        error = "bus out of range 0.." + std::to_string(SoundBank::kMaxBus);
    else if (!std::isfinite(action.volume) || action.volume < 0.0f || action.volume > SoundBank::kMaxVolume)
        error = "volume out of range 0..4";
    else if ((action.flags & ~SoundBank::KnownFlags) != 0)
        error = "unknown flags";
    else
        return true;
    return false;
}

// Base 0 accepts decimal, 0x hex and also leading-zero octal, so "010" parses as 8. Signs are
// refused up front because strtoull would otherwise accept "-1" and wrap it to a huge value.
bool ParseU32(const std::string& word, u32& out) {
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    // The end test rejects trailing text such as "12x". The range test rejects values that fit
    // unsigned long long but not 32 bits, such as 0x100000000.
    if (errno != 0 || end == word.c_str() || *end != 0 || value > 0xFFFFFFFFull)
        return false;
    out = u32(value);
    return true;
}

// Numbers above kMaxBus are refused here, so a bad bus in a description is reported while parsing
// rather than later by CheckAction.
bool ParseBus(const std::string& word, u32& out) {
    if (word == "music")
        out = SoundBank::kBusMusic;
    else if (word == "effects")
        out = SoundBank::kBusEffects;
    else if (!ParseU32(word, out) || out > SoundBank::kMaxBus)
        return false;
    return true;
}

// Splits on any run of whitespace; a blank string gives an empty vector.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// w[0] is read unchecked, so w must not be empty; ParseDescription skips empty parts before
// calling. Value ranges are left to CheckAction in AddEvent, so "play 1 music -2" parses here but
// fails there.
bool ParseAction(const std::vector<std::string>& w, SoundBank::Action& out, std::string& error) {
    u32 id = 0, bus = 0;
    const std::string& verb = w[0];
    if (verb == "play") {
        if (w.size() < 4 || !ParseU32(w[1], id) || !ParseBus(w[2], bus)) {
            error = "play needs <mediaId> <bus> <volume>";
            return false;
        }
        char* end = nullptr;
        // strtof also accepts forms such as "1e3", "inf" or "nan"; only CheckAction rejects the
        // non-finite ones.
        f32 volume = std::strtof(w[3].c_str(), &end);
        if (end == w[3].c_str() || *end != 0) {
            error = "bad volume '" + w[3] + "'";
            return false;
        }
        u8 flags = 0;
        // Options may come in any order and may repeat; "loop loop" just sets the same bit twice.
        for (size_t i = 4; i < w.size(); ++i) {
            if (w[i] == "loop")
                flags |= SoundBank::Loop;
            else if (w[i] == "lang")
                flags |= SoundBank::LanguageSpecific;
            else {
                error = "unknown play option '" + w[i] + "'";
                return false;
            }
        }
        // Going through the public Play means parsed actions and hand-built actions get their
        // flags the same way.
        out =
            Play(id, bus, volume, (flags & SoundBank::Loop) != 0, (flags & SoundBank::LanguageSpecific) != 0);
        return true;
    }
    if (verb == "stop") {
        // The word count must match exactly, so extra words such as "stop 5 6" are an error rather
        // than being ignored.
        if (w.size() != 2 || !ParseU32(w[1], id)) {
            error = "stop needs <mediaId>";
            return false;
        }
        out = Stop(id);
        return true;
    }
    if (verb == "mute" || verb == "unmute") {
        if (w.size() != 2 || !ParseBus(w[1], bus)) {
            error = verb + " needs <bus>";
            return false;
        }
        out = verb == "mute" ? Mute(bus) : Unmute(bus);
        return true;
    }
    // These three verbs take no arguments, so "stopall 3" falls through to the unknown-action
    // error.
    if (w.size() == 1 && (verb == "stopall" || verb == "pauseall" || verb == "resumeall")) {
        out = verb == "stopall" ? StopAll() : (verb == "pauseall" ? PauseAll() : ResumeAll());
        return true;
    }
    error = "unknown action '" + verb + "'";
    return false;
}
}  // namespace

// Folds the two bools into the flag byte. Nothing is validated here; hand-built actions are only
// checked when passed to AddEvent.
SoundBank::Action Play(u32 mediaId, u32 bus, f32 volume, bool loop, bool languageSpecific) {
    u8 flags = u8((loop ? SoundBank::Loop : 0) | (languageSpecific ? SoundBank::LanguageSpecific : 0));
    return Make(SoundBank::Play, mediaId, bus, volume, flags);
}
// Actions with no use for a bus or volume get bus 0 and volume 1 so they pass CheckAction.
SoundBank::Action Stop(u32 mediaId) {
    return Make(SoundBank::Stop, mediaId, 0, 1.0f, 0);
}
SoundBank::Action StopAll() {
    return Make(SoundBank::StopAll, 0, 0, 1.0f, 0);
}
SoundBank::Action PauseAll() {
    return Make(SoundBank::PauseAll, 0, 0, 1.0f, 0);
}
SoundBank::Action ResumeAll() {
    return Make(SoundBank::ResumeAll, 0, 0, 1.0f, 0);
}
SoundBank::Action Mute(u32 bus) {
    return Make(SoundBank::MuteBus, 0, bus, 1.0f, 0);
}
SoundBank::Action Unmute(u32 bus) {
    return Make(SoundBank::UnmuteBus, 0, bus, 1.0f, 0);
}

// The duplicate check is a linear scan, so adding n events costs O(n²) comparisons. Nothing is
// stored when any check fails.
bool Writer::AddEvent(u32 eventId, const std::vector<SoundBank::Action>& actions, std::string& error) {
    for (const SoundBank::Event& event : m_events)
        if (event.id == eventId) {
            error = "event " + std::to_string(eventId) + " defined twice";
            return false;
        }
    for (const SoundBank::Action& action : actions)
        if (!CheckAction(action, error)) {
            // error already holds CheckAction's reason; the id is prepended, as in "event 7:
            // unknown flags".
            error = "event " + std::to_string(eventId) + ": " + error;
            return false;
        }
    SoundBank::Event event;
    event.id = eventId;
    event.actions = actions;
    m_events.push_back(event);
    return true;
}

// Emits the magic, then version, bank id, event count and action count. Next comes one 12-byte
// record per event (id, first action, count), then one 12-byte record per action in event order.
std::vector<u8> Writer::Bytes(std::string& error) const {
    size_t actionCount = 0;
    for (const SoundBank::Event& event : m_events)
        actionCount += event.actions.size();
    // The limits are tested before the counts are narrowed to u32.
    if (m_events.size() > SoundBank::kMaxEvents || actionCount > SoundBank::kMaxActions) {
        error = "too many events or actions";
        return {};
    }
    std::vector<u8> out;
    out.insert(out.end(), SoundBank::kMagic, SoundBank::kMagic + 4);
    PutU32(out, SoundBank::kVersion);
    PutU32(out, m_bankId);
    PutU32(out, u32(m_events.size()));
    PutU32(out, u32(actionCount));
    // first is the running index of each event's first action in the flat action table. Events
    // with 2, 0 and 3 actions get first 0, 2 and 2.
    u32 first = 0;
    for (const SoundBank::Event& event : m_events) {
        PutU32(out, event.id);
        PutU32(out, first);
        PutU32(out, u32(event.actions.size()));
        first += u32(event.actions.size());
    }
    for (const SoundBank::Event& event : m_events)
        for (const SoundBank::Action& action : event.actions) {
            out.push_back(action.type);
            out.push_back(action.bus);
            out.push_back(action.flags);
            // The zero pad keeps each action record at 12 bytes, with the following u32 fields at
            // offsets 4 and 8.
            out.push_back(0);
            PutU32(out, action.mediaId);
            u32 bits;
            // Copies the float's raw bit pattern, so the volume is stored exactly and not
            // converted to an integer.
            std::memcpy(&bits, &action.volume, sizeof(bits));
            PutU32(out, bits);
        }
    // Reads the fresh bytes back with SoundBank::Parse, so any disagreement between this writer
    // and the reader surfaces here and no bytes are returned.
    SoundBank::Bank check;
    if (!SoundBank::Parse(out.data(), out.size(), check, error)) {
        error = "bank would not read back: " + error;
        return {};
    }
    return out;
}

// Bytes returns empty only on failure, since any success holds at least the header, so the empty
// test is enough to detect errors.
bool Writer::WriteFile(const std::string& path, std::string& error) const {
    std::vector<u8> bytes = Bytes(error);
    return !bytes.empty() && WriteBytes(path, bytes, error);
}

// std::set sorts the ids and drops duplicates. Only Play actions count, so media that is only
// stopped is not listed.
std::vector<u32> Writer::MediaIds() const {
    std::set<u32> ids;
    for (const SoundBank::Event& event : m_events)
        for (const SoundBank::Action& action : event.actions)
            if (action.type == SoundBank::Play)
                ids.insert(action.mediaId);
    return std::vector<u32>(ids.begin(), ids.end());
}

// Lines are numbered from 1 for messages, and a '#' anywhere cuts off the rest of its line. Events
// added before a failing line remain in writer.
bool ParseDescription(const std::string& text, Writer& writer, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool haveBank = false;
    while (std::getline(in, line)) {
        ++number;
        std::string where = "line " + std::to_string(number) + ": ";
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        if (words[0] == "bank") {
            u32 id = 0;
            // A second bank line is an error even when it repeats the same id.
            if (words.size() != 2 || !ParseU32(words[1], id) || haveBank) {
                error = where + "expected one 'bank <id>'";
                return false;
            }
            writer.SetBankId(id);
            haveBank = true;
            continue;
        }
        u32 eventId = 0;
        // At least one word must follow the id, yet "event 1 ;" yields an event with no actions,
        // because empty parts are skipped.
        if (words[0] != "event" || words.size() < 3 || !ParseU32(words[1], eventId)) {
            error = where + "expected 'event <id> <action>...'";
            return false;
        }
        // The search for the id starts after the "event" keyword, so in "event 12 play 12 music 1"
        // the split falls after the first 12 and not the later one.
        std::string rest = line.substr(line.find(words[1], line.find("event") + 5) + words[1].size());
        std::vector<SoundBank::Action> actions;
        std::istringstream parts(rest);
        std::string part;
        // Empty parts from ";;" or a trailing ';' are skipped.
        while (std::getline(parts, part, ';')) {
            std::vector<std::string> w = Words(part);
            if (w.empty())
                continue;
            SoundBank::Action action;
            if (!ParseAction(w, action, error)) {
                error = where + error;
                return false;
            }
            actions.push_back(action);
        }
        if (!writer.AddEvent(eventId, actions, error)) {
            error = where + error;
            return false;
        }
    }
    // Checked only after every line has been read, so the bank line may come after the events.
    if (!haveBank) {
        error = "no 'bank <id>' line";
        return false;
    }
    return true;
}

// The header is 44 bytes, and the RIFF size counts everything after its first 8 bytes. For
// example, 2000 stereo samples give a data size of 4000, a RIFF size of 4036, a byte rate of
// rate*4 and a block align of 4. Format tag 1 is PCM. No input is checked here.
std::vector<u8> WavBytes(const std::vector<i16>& samples, u32 channels, u32 rate) {
    u32 dataSize = u32(samples.size() * 2);
    std::vector<u8> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, u16(channels));
    PutU32(out, rate);
    PutU32(out, rate * channels * 2);
    PutU16(out, u16(channels * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataSize);
    // Each sample is stored as its two's-complement bits, low byte first, so -1 becomes FF FF.
    for (i16 s : samples)
        PutU16(out, u16(s));
    return out;
}

bool WriteWav(const std::string& path, const std::vector<i16>& samples, u32 channels, u32 rate,
              std::string& error) {
    // Refuses empty input and partial frames, such as 3 samples in stereo; rate is not checked.
    if ((channels != 1 && channels != 2) || samples.empty() || samples.size() % channels != 0) {
        error = "WAV needs mono or stereo whole frames";
        return false;
    }
    return WriteBytes(path, WavBytes(samples, channels, rate), error);
}

// Writes to path + ".tmp" and renames the file only after a full write and close, so a failed
// write leaves no partial file at path. The temp file is removed on any failure.
bool WriteBytes(const std::string& path, const std::vector<u8>& bytes, std::string& error) {
    std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose still runs after a short write, and a failed close, such as an unflushed buffer, also
    // counts as failure.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}
}  // namespace SoundBankWriter
