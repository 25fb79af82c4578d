// The player's three records (UserData, StatData, RoundData), each kept twice: a plain working
// copy handed to callers and an enciphered stored copy, and the save file "skarvo.save" that holds
// the version, UserData and StatData. Records are changed by copy: get, change the copy, set, then
// SaveGame (Globals.h) writes the whole file.
// Depends on: the engine's cipher, streams and singleton.
#pragma once

#include "Game/State/SaveKey.h"
#include "Tessam/Cipher.h"
#include "Tessam/Platform.h"
#include "Tessam/Stream.h"
#include "Tessam/Types.h"

#include <bit>
#include <cstddef>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the save file stores the records as they lie in memory");

// The player's progress and settings (148 bytes, stored in the file as is).
struct UserData {
    u32 installTime;    // first start, seconds since 1970
    u32 activeSince;    // last became active or last counted its run time, seconds
    u32 runTime;        // foreground seconds
    i32 sessionCount;   // sessions started
    i32 sessionRounds;  // rounds in the current session
    i32 reserved20;
    i32 reserved24;
    i32 cash;       // never spent
    i32 roundCash;  // earned in rounds
    i32 videoCash;  // earned by reward videos
    i32 reserved40;
    i32 skin;        // selected skin index
    i32 skinSeen;    // highest skin index the player has been told about
    i32 introState;  // values up to 2 go back to 0 at every start
    i32 shareCount;  // replays shared
    i32 reserved60;
    i32 socialLoginSeen;    // 1 once the first social login was counted
    i32 nextRatingSession;  // -1: never ask again
    u32 reserved72;
    u32 reserved76;
    i32 roundCount;  // rounds played
    i32 reserved84;
    i32 menuShown;  // 1 whenever the main menu opened
    i32 reserved92;
    i32 reserved96;  // 4
    u8 soundOnA;     // 1 = on
    u8 soundOnB;     // 1 = on
    u8 reserved102;  // 1
    u8 reserved103;  // 1
    u8 reserved104[44];

    static UserData Defaults();
    // Pays an amount into the cash and into the count of where it came from (roundCash or
    // videoCash); each stays at 2^31-1 rather than passing it.
    void AddCash(i32 amount, i32 UserData::*source);
};

// Best results over all rounds (92 bytes, stored in the file as is).
struct StatData {
    i32 lastScore;
    i32 topScore;
    i32 bestScore;  // raised also by the cloud record
    i32 bestRampCount;
    i32 mostFlips;
    i32 mostFlipsInPass;
    i32 bestCash;
    i32 bestPerfectCount;
    i32 bestPerfectChain;
    i32 roundsPlayed;
    i32 mostFevers;
    i32 bestSlide;
    i32 bestGrind;
    i32 bestInverts;
    i32 bestQuick;
    i32 reserved60[8];

    static StatData Defaults();
};

// The running round (64 bytes, memory only).
struct RoundData {
    static constexpr i32 kFlipClasses = 8;  // passes with 0 to 7 flips

    i32 coins;
    i32 score;
    i32 rampCount;
    i32 flips;
    i32 maxFlips;
    i32 passesByFlips[kFlipClasses];
    i32 perfectCount;
    i32 perfectChain;
    f32 time;  // seconds, written at the round's end

    static RoundData Defaults();
    // Counts one pass with the given number of flips; a pass beyond 7 flips counts as 7.
    void CountPass(i32 flipsInPass);
};

// The memory image the file relies on.
static_assert(sizeof(UserData) == 148 && sizeof(StatData) == 92 && sizeof(RoundData) == 64);
static_assert(offsetof(UserData, cash) == 28 && offsetof(UserData, skin) == 44);
static_assert(offsetof(UserData, nextRatingSession) == 68 && offsetof(UserData, roundCount) == 80);
static_assert(offsetof(UserData, menuShown) == 88 && offsetof(UserData, reserved96) == 96);
static_assert(offsetof(UserData, soundOnA) == 100 && offsetof(UserData, soundOnB) == 101);
static_assert(offsetof(UserData, reserved104) == 104);
static_assert(offsetof(StatData, bestScore) == 8 && offsetof(StatData, bestQuick) == 56);
static_assert(offsetof(StatData, reserved60) == 60);
static_assert(offsetof(RoundData, passesByFlips) == 20 && offsetof(RoundData, perfectCount) == 52);
static_assert(offsetof(RoundData, time) == 60);

// The record a GameData keeps beside its skins; nothing reads or writes it.
struct SettingsData {
    static SettingsData Defaults() { return SettingsData(); }
};

// A record in plain and enciphered form. Every record of a type is XORed with the same keystream
// prefix of the keyed state, so enciphering and deciphering are one operation.
template <typename T>
class CipherData {
public:
    CipherData(const u8* key, i32 keyLength) : m_working(T::Defaults()), m_stored(T::Defaults()) {
        std::memset(&m_state, 0, sizeof(m_state));
        for (u32 k = 0; k < 256; ++k)
            m_state.S[k] = k;
        CipherKeySchedule(&m_state, key, keyLength, SaveKey::kDiscard);
        Crypt(m_stored);
    }
    virtual ~CipherData() {}

    // XORs the record with the keyed state's keystream; the keyed state never advances.
    void Crypt(T& record) const {
        CipherState copy = m_state;
        CipherXorKeystream(&copy, reinterpret_cast<u8*>(&record), static_cast<u32>(sizeof(T)));
    }

    // The working copy, refreshed from the stored one.
    T* Get() {
        m_working = m_stored;
        Crypt(m_working);
        return &m_working;
    }
    void Set(const T& record) {
        m_working = record;
        m_stored = record;
        Crypt(m_stored);
    }
    // The stored copy given enciphered (as read from a file): deciphered into the working copy.
    void SetStored(const T& stored) {
        m_stored = stored;
        m_working = stored;
        Crypt(m_working);
    }
    const T& GetStored() const { return m_stored; }

private:
    CipherState m_state;
    T m_working;
    T m_stored;
};

// What SaveState::Load found, beyond the bytes it read. A clean file is a version record of 2
// followed by complete UserData and StatData records and nothing else; anything else (cut short,
// another version, an unknown record, reserved fields that do not hold their fixed values, as
// a file enciphered under another key gives) is damaged.
struct SaveLoadReport {
    i32 bytesRead = 0;
    bool versionOk = false;
    bool userRead = false;       // a whole UserData record
    bool statRead = false;       // a whole StatData record
    bool truncated = false;      // a header or payload ended early
    bool unknownRecord = false;  // a record type other than 0, 1, 2, or a repeated record
    bool implausible = false;    // reserved fields not at their fixed values
    // Whole records whose reserved tails decipher to noise rather than to a damaged byte or two:
    // the file was written under another key.
    bool otherKey = false;
    bool IsClean() const {
        return versionOk && userRead && statRead && !truncated && !unknownRecord && !implausible;
    }
};

class SaveState : public Singleton<SaveState> {
public:
    static constexpr u32 kVersion = 2;
    static constexpr u32 kHeaderSize = 32;
    static constexpr u32 kVersionSize = 16;
    static constexpr u32 kFileSize = 352;
    enum RecordType : u32 { kRecordVersion = 0, kRecordUser = 1, kRecordStat = 2 };

    SaveState();
    ~SaveState() override;

    // The working copy, refreshed from the stored copy; overwritten by the next get or set of
    // that record, so callers copy it before changing anything.
    UserData* GetUserData() { return m_user.Get(); }
    StatData* GetStatData() { return m_stat.Get(); }
    RoundData* GetRoundData() { return m_round.Get(); }
    void SetUserData(const UserData& data) { m_user.Set(data); }
    void SetStatData(const StatData& data) { m_stat.Set(data); }
    void SetRoundData(const RoundData& data) { m_round.Set(data); }

    // UserData and StatData back to their defaults; RoundData is left alone.
    void Reset();
    // Writes the three records (352 bytes); returns the sum of the counts the writes returned.
    u32 Save(IIOStream* stream);
    // Reads records to the stream's end; returns the bytes read.
    u32 Load(IIOStream* stream, SaveLoadReport* report = nullptr);

    // Whether the reserved fields hold their fixed values.
    static bool IsPlausible(const UserData& user);
    static bool IsPlausible(const StatData& stat);

private:
    explicit SaveState(const SaveKey::Material& key);

    CipherData<UserData> m_user;
    CipherData<StatData> m_stat;
    CipherData<RoundData> m_round;
};
