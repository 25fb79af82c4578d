// The player's records in memory and in the save file's layout: defaults, the enciphered stored
// copies, the byte-exact round trip, version and truncation rules, and the save key setting.
#include "Game/State/SaveKey.h"
#include "StateTestSupport.h"

#include <cstdlib>
#include <cstring>

namespace {

// Copies the word out with memcpy, so an offset need not be aligned; the four bytes are read in
// the host's byte order, which is the order the expected values below are compared in.
u32 WordAt(const Bytes& b, size_t offset) {
    u32 v = 0;
    std::memcpy(&v, b.data() + offset, sizeof(v));
    return v;
}

// Reset restores only the user and stat records and leaves the round untouched, so SetUp sets the
// round to its defaults itself. Without that, a round set by an earlier test would leak into the
// next one.
class SaveStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        SaveState::Instance()->Reset();
        SaveState::Instance()->SetRoundData(RoundData::Defaults());
    }
};

TEST_F(SaveStateTest, FreshRecordsHoldTheirDefaults) {
    Bytes user = RawBytes(*SaveState::Instance()->GetUserData());
    // A fresh UserData is 148 bytes, all zero except byte 96, which holds 4, and bytes 100 to 103,
    // which each hold 1.
    ASSERT_EQ(user.size(), 148u);
    for (size_t k = 0; k < user.size(); ++k) {
        u8 expected = 0;
        if (k == 96)
            expected = 4;
        else if (k >= 100 && k <= 103)
            expected = 1;
        EXPECT_EQ(user[k], expected) << "byte " << k;
    }
    for (u8 b : RawBytes(*SaveState::Instance()->GetStatData()))
        ASSERT_EQ(b, 0);
    for (u8 b : RawBytes(*SaveState::Instance()->GetRoundData()))
        ASSERT_EQ(b, 0);
}

// GetUserData hands out the same working copy on every call and refreshes it from the stored copy
// each time. A caller's writes to that pointer are therefore lost unless they go back through
// SetUserData.
TEST_F(SaveStateTest, SetThenGetReturnsTheSameBytesAndTheNextGetOverwritesTheWorkingCopy) {
    SaveState* s = SaveState::Instance();
    UserData sample = SampleUser(1);
    s->SetUserData(sample);
    UserData* working = s->GetUserData();
    EXPECT_EQ(RawBytes(*working), RawBytes(sample));
    working->cash = -1;  // a caller scribbling on the working copy
    UserData* again = s->GetUserData();
    EXPECT_EQ(again, working);
    EXPECT_EQ(again->cash, sample.cash);  // refreshed from the stored copy

    RoundData round = RoundData::Defaults();
    round.score = 77;
    round.time = 12.5f;
    s->SetRoundData(round);
    EXPECT_EQ(RawBytes(*s->GetRoundData()), RawBytes(round));
}

// The coins are set to 5 before Reset so the check below shows the round record survives it while
// user and stat return to their defaults.
TEST_F(SaveStateTest, ResetRestoresUserAndStatButLeavesTheRound) {
    SaveState* s = SaveState::Instance();
    s->SetUserData(SampleUser(2));
    s->SetStatData(SampleStat(2));
    RoundData round = RoundData::Defaults();
    round.coins = 5;
    s->SetRoundData(round);
    s->Reset();
    EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(UserData::Defaults()));
    EXPECT_EQ(RawBytes(*s->GetStatData()), RawBytes(StatData::Defaults()));
    EXPECT_EQ(s->GetRoundData()->coins, 5);
}

TEST_F(SaveStateTest, SaveWritesTheLayoutAndLoadRestoresBothRecordsByteForByte) {
    SaveState* s = SaveState::Instance();
    UserData user = SampleUser(3);
    StatData stat = SampleStat(3);
    s->SetUserData(user);
    s->SetStatData(stat);
    Bytes file = SaveToBytes();
    // 352 bytes is three records, each behind a 32-byte header. The version record is 32 + 16,
    // ending at 48. The user record is 32 + 148, ending at 228. The stat record is 32 + 92, ending
    // at 352.
    ASSERT_EQ(file.size(), 352u);

    struct Header {
        size_t offset;
        u32 type;
        u32 size;
    };
    // Each header holds its record type (0, 1 or 2), the word 0x100, the record's size and the
    // word 1, followed by 16 zero bytes.
    for (Header h : {Header{0, 0, 16}, Header{48, 1, 148}, Header{228, 2, 92}}) {
        EXPECT_EQ(WordAt(file, h.offset), h.type);
        EXPECT_EQ(WordAt(file, h.offset + 4), 0x100u);
        EXPECT_EQ(WordAt(file, h.offset + 8), h.size);
        EXPECT_EQ(WordAt(file, h.offset + 12), 1u);
        for (size_t k = 16; k < 32; ++k)
            EXPECT_EQ(file[h.offset + k], 0) << "reserved header byte at " << h.offset + k;
    }
    // The version block holds 2 in its first word, and its other 12 bytes are zero.
    EXPECT_EQ(WordAt(file, 32), 2u);
    for (size_t k = 36; k < 48; ++k)
        EXPECT_EQ(file[k], 0);
    // The records are stored enciphered, never in plain form.
    EXPECT_NE(Bytes(file.begin() + 80, file.begin() + 228), RawBytes(user));
    EXPECT_NE(Bytes(file.begin() + 260, file.end()), RawBytes(stat));

    s->Reset();
    SaveLoadReport report = LoadFromBytes(file);
    EXPECT_TRUE(report.IsClean());
    EXPECT_EQ(report.bytesRead, 352);
    EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(user));
    EXPECT_EQ(RawBytes(*s->GetStatData()), RawBytes(stat));
    // Saving again after a load gives the same bytes, so the encipherment depends only on the
    // records and the key.
    EXPECT_EQ(SaveToBytes(), file);
}

// Adding 0x01020304 changes every byte of cash, at UserData offsets 28 to 31 and file bytes 108 to
// 111. No other file byte may change, so each byte is enciphered on its own, with nothing carried
// along to later bytes.
TEST_F(SaveStateTest, RecordsDifferingInCashDifferOnlyInTheCashBytesOnceEnciphered) {
    SaveState* s = SaveState::Instance();
    UserData a = SampleUser(4);
    UserData b = a;
    b.cash = a.cash + 0x01020304;
    s->SetUserData(a);
    Bytes fa = SaveToBytes();
    s->SetUserData(b);
    Bytes fb = SaveToBytes();
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t k = 0; k < fa.size(); ++k) {
        bool inCash = k >= 80 + 28 && k < 80 + 32;
        EXPECT_EQ(fa[k] != fb[k], inCash) << "byte " << k;
    }
}

// The version is set to 3 with good user and stat records following. The load still ends on all
// defaults, even over the SampleUser(6) set just before it.
TEST_F(SaveStateTest, AnotherVersionLoadsAllDefaultsEvenWithRecordsFollowing) {
    SaveState* s = SaveState::Instance();
    s->SetUserData(SampleUser(5));
    s->SetStatData(SampleStat(5));
    Bytes file = SaveToBytes();
    file[32] = 3;
    s->SetUserData(SampleUser(6));
    SaveLoadReport report = LoadFromBytes(file);
    EXPECT_FALSE(report.IsClean());
    EXPECT_FALSE(report.versionOk);
    EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(UserData::Defaults()));
    EXPECT_EQ(RawBytes(*s->GetStatData()), RawBytes(StatData::Defaults()));

    // A version record written after the others resets what they brought.
    Bytes late(file.begin() + 48, file.end());
    // The version record is moved after the user and stat records and given 9. Reading it resets
    // the user record that was loaded before it.
    Bytes version(file.begin(), file.begin() + 48);
    version[32] = 9;
    late.insert(late.end(), version.begin(), version.end());
    LoadFromBytes(late);
    EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(UserData::Defaults()));
}

TEST_F(SaveStateTest, ARecordCutShortKeepsWhatWasReadAndDefaultsBeyond) {
    SaveState* s = SaveState::Instance();
    UserData user = SampleUser(7);
    s->SetUserData(user);
    s->SetStatData(SampleStat(7));
    Bytes file = SaveToBytes();
    // Cut inside UserData, after its first 40 bytes (up to and including videoCash).
    file.resize(80 + 40);
    s->Reset();
    SaveLoadReport report = LoadFromBytes(file);
    EXPECT_TRUE(report.truncated);
    EXPECT_FALSE(report.IsClean());
    UserData got = *s->GetUserData();
    UserData expected = UserData::Defaults();
    std::memcpy(&expected, &user, 40);
    EXPECT_EQ(RawBytes(got), RawBytes(expected));
    EXPECT_EQ(RawBytes(*s->GetStatData()), RawBytes(StatData::Defaults()));
}

TEST_F(SaveStateTest, UnknownRecordsAndOversizedVersionBlocksStopTheLoading) {
    SaveState* s = SaveState::Instance();
    UserData user = SampleUser(8);
    s->SetUserData(user);
    Bytes file = SaveToBytes();

    // A record of type 9 sits between the version and user records. Loading stops there, so the
    // good user record after it is never applied.
    Bytes unknown(file.begin(), file.begin() + 48);
    u32 junk[4] = {7, 7, 7, 7};
    AppendRecord(unknown, 9, junk, sizeof(junk), sizeof(junk));
    unknown.insert(unknown.end(), file.begin() + 48, file.end());
    s->Reset();
    SaveLoadReport report = LoadFromBytes(unknown);
    EXPECT_TRUE(report.unknownRecord);
    EXPECT_EQ(RawBytes(*s->GetUserData()), RawBytes(UserData::Defaults()));  // stopped before it

    // A version header claiming more than the 16-byte block: nothing beyond the block is read.
    Bytes oversized;
    // The first byte is 2, so the version itself looks right; only the declared size, 64, is too
    // large. bytesRead of 48 shows the reader took the 32-byte header and the 16-byte block and
    // stopped.
    u8 block[64] = {2};
    AppendRecord(oversized, 0, block, sizeof(block), sizeof(block));
    s->Reset();
    report = LoadFromBytes(oversized);
    EXPECT_TRUE(report.unknownRecord);
    EXPECT_EQ(report.bytesRead, 32 + 16);
}

TEST_F(SaveStateTest, ReservedFieldsOutOfPlaceMarkTheRecordImplausible) {
    SaveState* s = SaveState::Instance();
    struct Case {
        const char* what;
        void (*spoil)(UserData&);
    };
    const Case cases[] = {
        {"reserved word", [](UserData& u) { u.reserved40 = 1; }},
        {"word 96", [](UserData& u) { u.reserved96 = 5; }},
        {"sound byte", [](UserData& u) { u.soundOnA = 2; }},
        {"tail", [](UserData& u) { u.reserved104[43] = 1; }},
    };
    // Each spoil is checked against a SampleUser that passes IsPlausible first, so the implausible
    // flag comes from that one field alone.
    for (const Case& c : cases) {
        UserData u = SampleUser(9);
        EXPECT_TRUE(SaveState::IsPlausible(u));
        c.spoil(u);
        s->SetUserData(u);
        s->SetStatData(SampleStat(9));
        SaveLoadReport report = LoadFromBytes(SaveToBytes());
        EXPECT_TRUE(report.implausible) << c.what;
        EXPECT_FALSE(report.IsClean()) << c.what;
    }
    StatData stat = SampleStat(9);
    stat.reserved60[3] = 1;
    EXPECT_FALSE(SaveState::IsPlausible(stat));
}

TEST(RoundDataTest, PassesCountByFlipsAndBeyondSevenCountAsSeven) {
    RoundData round = RoundData::Defaults();
    // The flips 0 and -2 land in slot 0 and 1 lands in slot 1. The values 7, 8 and 30 all land in
    // slot 7, giving it 3.
    for (i32 flips : {0, 1, 7, 8, 30, -2})
        round.CountPass(flips);
    EXPECT_EQ(round.passesByFlips[0], 2);  // 0 and the nonsense -2
    EXPECT_EQ(round.passesByFlips[1], 1);
    EXPECT_EQ(round.passesByFlips[7], 3);
    // perfectCount is checked because it is the next field after the table; a flip count of 8 or
    // 30 used as an index would write into it.
    EXPECT_EQ(round.perfectCount, 0);  // nothing written past the table
}

// The key is a setting: a usable override replaces the default, a malformed one is refused.
TEST(SaveKeyTest, OverrideIsUsedOnlyWhenItIsPrintableAndNotTooLong) {
    // Build fills the buffer, returns the key's length and sets refused. With the variable unset
    // it gives the default key, which must be printable ASCII from 32 to 126, and it is not
    // refused.
    u8 key[SaveKey::kMaxLength];
    bool refused = true;
    unsetenv(SaveKey::kEnvironmentName);
    i32 defaultLength = SaveKey::Build(key, SaveKey::kMaxLength, &refused);
    EXPECT_EQ(defaultLength, SaveKey::kDefaultLength);
    EXPECT_FALSE(refused);
    for (i32 k = 0; k < defaultLength; ++k)
        EXPECT_TRUE(key[k] >= 32 && key[k] <= 126);
    Bytes defaultKey(key, key + defaultLength);

    struct Case {
        std::string value;
        bool used;
    };
    // The limits checked are: 256 characters is accepted but 257 is refused, and a tab, non-ASCII
    // bytes or an empty value are each refused. A refused value falls back to the default key
    // rather than failing.
    const Case cases[] = {
        {"another key of ours", true}, {std::string(256, 'k'), true}, {std::string(257, 'k'), false},
        {"tab\there", false},          {"\xc3\xa9t\xc3\xa9", false},  {"", false},
    };
    for (const Case& c : cases) {
        setenv(SaveKey::kEnvironmentName, c.value.c_str(), 1);
        i32 n = SaveKey::Build(key, SaveKey::kMaxLength, &refused);
        EXPECT_EQ(refused, !c.used) << c.value;
        if (c.used)
            EXPECT_EQ(Bytes(key, key + n), Bytes(c.value.begin(), c.value.end()));
        else
            EXPECT_EQ(Bytes(key, key + n), defaultKey);
    }
    // The variable is unset so later tests build the default key.
    unsetenv(SaveKey::kEnvironmentName);
}

// A record enciphered under another key deciphers to noise: its reserved fields give it away.
TEST_F(SaveStateTest, AFileWrittenUnderAnotherKeyIsImplausible) {
    const char other[] = "a different key, equally printable, that the game was not built with";
    const Bytes file = SaveUnderKey(other, 10);
    // The record framing and the version read fine under the wrong key, yet the deciphered fields
    // are noise, so only the plausibility check catches the file.
    SaveLoadReport report = LoadFromBytes(file);
    EXPECT_TRUE(report.userRead && report.statRead && report.versionOk);
    EXPECT_TRUE(report.implausible);
}

}  // namespace
