// Bank reader: every count and index is checked against the bytes before it is used.
#include "Platform/Sound/SoundBankFormat.h"
#include "Tessam/ByteOrder.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace SoundBank {
namespace {

// Stores the reason and returns false, so each check in Parse can reject in one statement.
bool Reject(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}
}  // namespace

// Gives the lowercase name of an action type for messages; any value outside the seven types gives
// "?".
const char* ActionName(u8 type) {
    switch (type) {
        case Play:
            return "play";
        case Stop:
            return "stop";
        case StopAll:
            return "stopall";
        case PauseAll:
            return "pauseall";
        case ResumeAll:
            return "resumeall";
        case MuteBus:
            return "mute";
        case UnmuteBus:
            return "unmute";
        default:
            return "?";
    }
}

bool Parse(const u8* data, size_t size, Bank& out, std::string& error) {
    // Starts from an empty bank; a rejection after the action checks may leave some events already
    // filled.
    out = Bank();
    if (data == nullptr || size < kHeaderSize)
        return Reject(error, "bank shorter than its header (" + std::to_string(size) + " bytes)");
    if (std::memcmp(data, kMagic, 4) != 0)
        return Reject(error, "not a bank (bad magic)");
    u32 version = ReadLE32(data + 4);
    if (version != kVersion)
        return Reject(error, "bank version " + std::to_string(version) + " not supported");
    u32 eventCount = ReadLE32(data + 12);
    u32 actionCount = ReadLE32(data + 16);
    if (eventCount > kMaxEvents || actionCount > kMaxActions)
        return Reject(error, "bank counts out of range");
    // Computed in 64 bits so the products cannot wrap: 65536 events and 65536 actions need 20 +
    // 786432 + 786432 = 1572884 bytes, and size must equal this exactly, with no trailing bytes.
    u64 expected = u64(kHeaderSize) + u64(eventCount) * kEventSize + u64(actionCount) * kActionSize;
    if (expected != size)
        return Reject(error, "bank size " + std::to_string(size) + " does not match its tables (" +
                                 std::to_string(expected) + ")");
    out.id = ReadLE32(data + 8);

    // The action table follows the event table; every action is decoded and checked before any
    // event refers to it.
    const u8* actionTable = data + kHeaderSize + size_t(eventCount) * kEventSize;
    std::vector<Action> actions(actionCount);
    for (u32 a = 0; a < actionCount; ++a) {
        const u8* p = actionTable + size_t(a) * kActionSize;
        Action& action = actions[a];
        action.type = p[0];
        action.bus = p[1];
        action.flags = p[2];
        action.mediaId = ReadLE32(p + 4);
        action.volume = ReadLEF32(p + 8);
        if (action.type < Play || action.type > UnmuteBus)
            return Reject(error, "action " + std::to_string(a) + " has unknown type " + std::to_string(p[0]));
        if (action.bus > kMaxBus)
            return Reject(error, "action " + std::to_string(a) + " names bus " + std::to_string(p[1]));
        // The fourth byte of an action must be zero, and any flag bit besides Loop and
        // LanguageSpecific rejects the bank.
        if ((action.flags & ~KnownFlags) != 0 || p[3] != 0)
            return Reject(error, "action " + std::to_string(a) + " has unknown flags");
        // NaN fails every comparison, so isfinite is what rejects it; the range is 0 to kMaxVolume
        // inclusive.
        if (!std::isfinite(action.volume) || action.volume < 0.0f || action.volume > kMaxVolume)
            return Reject(error, "action " + std::to_string(a) + " has a bad volume");
    }

    std::unordered_set<u32> seen;
    out.events.resize(eventCount);
    for (u32 e = 0; e < eventCount; ++e) {
        const u8* p = data + kHeaderSize + size_t(e) * kEventSize;
        u32 id = ReadLE32(p);
        u32 first = ReadLE32(p + 4);
        u32 count = ReadLE32(p + 8);
        // Summed in 64 bits so a huge first index cannot wrap past the check: first 10 and count 5
        // need at least 15 actions, and count 0 with first equal to the action count is accepted
        // as an empty event.
        if (u64(first) + count > actionCount)
            return Reject(error, "event " + std::to_string(id) + " points past the action table");
        // insert returns false for an id already in the set, so the second occurrence rejects the
        // bank.
        if (!seen.insert(id).second)
            return Reject(error, "event " + std::to_string(id) + " appears twice");
        out.events[e].id = id;
        // Each event gets its own copy of its slice, so events may share or overlap ranges of the
        // action table.
        out.events[e].actions.assign(actions.begin() + first, actions.begin() + first + count);
    }
    return true;
}
}  // namespace SoundBank
