// The player's records with their defaults, and the reading and writing of the save file's
// records (32-byte headers, a plain version record, the enciphered UserData and StatData).
#include "Game/State/SaveState.h"

#include <algorithm>
#include <cstdint>

namespace {
// Written into every header's word4. Load reads only a header's type and, for the version record,
// its payloadSize.
constexpr u32 kHeaderWord4 = 0x100;

size_t CountNonZero(const u8* bytes, size_t n) {
    size_t count = 0;
    for (size_t k = 0; k < n; ++k)
        count += bytes[k] != 0;
    return count;
}
constexpr u32 kHeaderWord12 = 1;
// The value that Defaults writes into reserved96 and that IsPlausible requires.
constexpr i32 kUserReservedWord96 = 4;

struct RecordHeader {
    u32 type;
    u32 word4;
    u32 payloadSize;
    u32 word12;
    u8 reserved[16];
};
// Four 32-bit words and 16 reserved bytes make 32, so a header is read and written as the raw
// bytes of this struct.
static_assert(sizeof(RecordHeader) == SaveState::kHeaderSize);

u32 WriteRecord(IIOStream* stream, u32 type, const void* payload, u32 size) {
    RecordHeader header = {};
    header.type = type;
    header.word4 = kHeaderWord4;
    header.payloadSize = size;
    header.word12 = kHeaderWord12;
    u32 written = stream->Write(&header, sizeof(header));
    // Returns the byte counts the stream reports for header and payload, so a short write shows as
    // a total below 32 + size.
    return written + stream->Write(payload, size);
}

bool AllZero(const u8* bytes, size_t n) {
    return CountNonZero(bytes, n) == 0;
}

// Reads a record cut short by the end of the stream into the start of a defaults record; the
// fields not read keep their defaults. True when the whole record was read.
template <typename T>
bool ReadRecord(IIOStream* stream, CipherData<T>& data, u32& bytesRead) {
    T plain = T::Defaults();
    data.Crypt(plain);  // the defaults enciphered: what the missing bytes would decipher to
    // sizeof(T) bytes are read whatever payloadSize the header gave.
    u32 n = stream->Read(&plain, sizeof(T));
    bytesRead += n;
    data.SetStored(plain);
    return n == sizeof(T);
}
}  // namespace

void UserData::AddCash(i32 amount, i32 UserData::*source) {
    auto add = [amount](i32 to) {
        // The sum is taken in 64 bits and clamped, so cash at INT32_MAX - 5 plus 10 stays at
        // INT32_MAX instead of wrapping.
        return static_cast<i32>(std::clamp<i64>(static_cast<i64>(to) + amount, INT32_MIN, INT32_MAX));
    };
    cash = add(cash);
    // The counter that source points to gets the same amount, clamped on its own.
    this->*source = add(this->*source);
}

UserData UserData::Defaults() {
    UserData d;
    // memset zeroes padding and reserved fields. The values set after it are exactly the ones
    // IsPlausible checks for, so a default record passes.
    std::memset(&d, 0, sizeof(d));
    d.reserved96 = kUserReservedWord96;
    d.soundOnA = 1;
    d.soundOnB = 1;
    d.reserved102 = 1;
    d.reserved103 = 1;
    return d;
}

StatData StatData::Defaults() {
    StatData d;
    std::memset(&d, 0, sizeof(d));
    return d;
}

RoundData RoundData::Defaults() {
    RoundData d;
    std::memset(&d, 0, sizeof(d));
    return d;
}

void RoundData::CountPass(i32 flipsInPass) {
    // A negative count goes to class 0, and a count of kFlipClasses or more goes to the last
    // class, so the index stays inside passesByFlips.
    i32 k = flipsInPass < 0 ? 0 : flipsInPass;
    if (k >= kFlipClasses)
        k = kFlipClasses - 1;
    passesByFlips[k] += 1;
}

// A fresh Material reads the key from the environment each time a SaveState is built this way.
SaveState::SaveState() : SaveState(SaveKey::Material()) {}

SaveState::SaveState(const SaveKey::Material& key)
    : m_user(key.bytes, key.length), m_stat(key.bytes, key.length), m_round(key.bytes, key.length) {}

SaveState::~SaveState() {}

void SaveState::Reset() {
    // Only the user and stat records are reset; the round record keeps its contents.
    m_user.Set(UserData::Defaults());
    m_stat.Set(StatData::Defaults());
}

u32 SaveState::Save(IIOStream* stream) {
    if (stream == nullptr)
        return 0;
    u8 version[kVersionSize] = {};
    u32 v = kVersion;
    // kVersion fills the first four bytes in the machine's byte order; the rest of the block stays
    // zero.
    std::memcpy(version, &v, sizeof(v));
    u32 total = WriteRecord(stream, kRecordVersion, version, kVersionSize);
    // The stored, enciphered bytes are written as they are, in the order version, user, stat.
    total += WriteRecord(stream, kRecordUser, &m_user.GetStored(), sizeof(UserData));
    total += WriteRecord(stream, kRecordStat, &m_stat.GetStored(), sizeof(StatData));
    return total;
}

u32 SaveState::Load(IIOStream* stream, SaveLoadReport* report) {
    SaveLoadReport local;
    SaveLoadReport& r = report ? *report : local;
    // The report is cleared first, so a reused report carries no flags from an earlier load. With
    // no report given, a local one collects the flags.
    r = SaveLoadReport();
    // A null or already-ended stream returns 0 with every flag at its default.
    if (stream == nullptr || stream->IsEOF())
        return 0;
    u32 bytesRead = 0;
    for (;;) {
        RecordHeader header = {};
        u32 n = stream->Read(&header, sizeof(header));
        bytesRead += n;
        // A short header marks the file truncated. Whatever type bytes were read still choose the
        // branch, and the loop ends after it.
        if (n < sizeof(header))
            r.truncated = true;
        if (header.type == kRecordUser) {
            // A second record of the same type is read over the first one and also sets
            // unknownRecord.
            if (r.userRead)
                r.unknownRecord = true;
            r.userRead = ReadRecord(stream, m_user, bytesRead);
            if (!r.userRead)
                r.truncated = true;
        } else if (header.type == kRecordStat) {
            if (r.statRead)
                r.unknownRecord = true;
            r.statRead = ReadRecord(stream, m_stat, bytesRead);
            if (!r.statRead)
                r.truncated = true;
        } else if (header.type == kRecordVersion) {
            // Never beyond the 16-byte block: a larger size is a damaged file and stops here.
            u8 version[kVersionSize] = {};
            u32 want = header.payloadSize < kVersionSize ? header.payloadSize : kVersionSize;
            u32 got = stream->Read(version, want);
            bytesRead += got;
            if (got < want)
                r.truncated = true;
            u32 value = 0;
            std::memcpy(&value, version, sizeof(value));
            // A wrong version resets both records, discarding what was already read, and stops.
            // Records after it are never read.
            if (value != kVersion) {
                Reset();
                r.versionOk = false;
                r.unknownRecord = true;
                break;
            }
            // A larger block is left partly unread, so the loop stops before treating its
            // remaining bytes as a header.
            if (header.payloadSize > kVersionSize) {
                r.unknownRecord = true;
                break;
            }
            r.versionOk = true;
        } else {
            r.unknownRecord = true;
            break;
        }
        // Reading goes on only while each record is whole and bytes remain.
        if (r.truncated || stream->IsEOF())
            break;
    }
    if (r.userRead && !IsPlausible(*m_user.Get()))
        r.implausible = true;
    if (r.statRead && !IsPlausible(*m_stat.Get()))
        r.implausible = true;
    // The key test runs only on a file that read completely, with the right version and both
    // records, so a short or mixed file is never called other-key.
    if (r.implausible && r.versionOk && r.userRead && r.statRead && !r.truncated && !r.unknownRecord) {
        // Under another key nearly every byte of the zero tails deciphers to something else; a
        // damaged file changes a few.
        const UserData* user = m_user.Get();
        const StatData* stat = m_stat.Get();
        const size_t tails = sizeof(user->reserved104) + sizeof(stat->reserved60);
        const size_t noise =
            CountNonZero(user->reserved104, sizeof(user->reserved104)) +
            CountNonZero(reinterpret_cast<const u8*>(stat->reserved60), sizeof(stat->reserved60));
        // More than half the tail bytes being non-zero means another key. With 64 tail bytes, 33
        // non-zero bytes set otherKey and 3 do not.
        r.otherKey = noise * 2 > tails;
    }
    r.bytesRead = static_cast<i32>(bytesRead);
    return bytesRead;
}

bool SaveState::IsPlausible(const UserData& u) {
    // Each reserved word must hold the value Defaults gives it, and both sound flags must be 0 or
    // 1. Any other value makes the record implausible.
    if (u.reserved20 != 0 || u.reserved24 != 0 || u.reserved40 != 0 || u.reserved60 != 0)
        return false;
    if (u.reserved72 != 0 || u.reserved76 != 0 || u.reserved84 != 0 || u.reserved92 != 0)
        return false;
    if (u.reserved96 != kUserReservedWord96 || u.reserved102 != 1 || u.reserved103 != 1)
        return false;
    if (u.soundOnA > 1 || u.soundOnB > 1)
        return false;
    return AllZero(u.reserved104, sizeof(u.reserved104));
}

bool SaveState::IsPlausible(const StatData& s) {
    // Only the tail is checked; the other stat fields may hold any value.
    return AllZero(reinterpret_cast<const u8*>(s.reserved60), sizeof(s.reserved60));
}
