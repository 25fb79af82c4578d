// Analytics: the bucket and duration labels, the game's events as the service receives them,
// the bridge's rules (no empty events, no session on a bad key) and the JSON-lines log.
#include "BridgeTestSupport.h"

#include "Game/State/Analytics.h"
#include "Platform/Services/AnalyticsLog.h"
#include "Platform/Services/DataFolder.h"
#include "Services/FlurryLib.h"
#include "Services/ServiceKeys.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Bucket(i32 v, i32 min, i32 max, i32 w, i32 g) {
    // Wraps BucketText so that labels compare as std::string.
    return BucketText(v, min, max, w, g).GetBuffer();
}

// The scan exactly as described, bucket by bucket, for checking the shortcut.
std::string BucketByScan(long long v, long long min, long long max, long long w, long long g) {
    // Values outside min..max get a bound label and no bucket.
    if (v < min)
        return "<" + std::to_string(min);
    if (v > max)
        return ">" + std::to_string(max);
    // A width below 1 counts as 1 and negative growth as none; the test cases below check that
    // BucketText clamps the same way.
    w = w < 1 ? 1 : w;
    g = g < 0 ? 0 : g;
    // Works in long long so lo + w and hi + 1 stay exact at the ends of i32. For example, the last
    // bucket up to INT_MAX is labelled up to 2147483648.
    long long lo = min;
    while (true) {
        long long next = lo + w, hi = next - 1;
        // When fewer than w values remain above this bucket, it stretches to max. With 0..100 and
        // width 5, the bucket from 95 ends at 100 rather than 99 and is labelled "95-101".
        if (max - hi < w)
            hi = max;
        if (lo <= v && v <= hi)
            return w == 1 ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi + 1);
        // Each later bucket is g wider. With 1..500, width 10 and growth 5, the buckets are 1-10,
        // 11-25 and 26-45, so 30 reads "26-46".
        w += g;
        lo = next;
        if (next > max)
            return "";
    }
}

struct BucketCase {
    i32 value, min, max, width, growth;
    const char* label;
};

TEST(BucketText, LabelsOfTheExamplesAndBoundaries) {
    const BucketCase cases[] = {
        {7, 0, 100, 5, 0, "5-10"},
        {100, 0, 100, 5, 0, "95-101"},
        {101, 0, 100, 5, 0, ">100"},
        {-1, 0, 100, 5, 0, "<0"},
        {30, 1, 500, 10, 5, "26-46"},
        {3, 0, 10, 1, 0, "3"},
        {0, 0, 100, 5, 0, "0-5"},
        {3, 0, 10, 0, 0, "3"},
        {3, 0, 10, -4, 0, "3"},
        {7, 0, 100, 5, -3, "5-10"},
        {1, 1, 500, 1, 5, "1"},
        {2, 1, 500, 1, 5, "2-8"},
        {250, 250, 50000, 500, 0, "250-750"},
        // Far ends of i32: labels computed without overflow.
        {INT_MAX, 0, INT_MAX, 1000, 0, "2147482000-2147483648"},
        {INT_MIN, INT_MIN, INT_MAX, 1 << 30, 0, "-2147483648--1073741824"},
        {INT_MAX, INT_MIN, INT_MAX, 1, 0, "2147483647"},
    };
    for (const BucketCase& c : cases)
        EXPECT_EQ(Bucket(c.value, c.min, c.max, c.width, c.growth), c.label)
            << c.value << " in " << c.min << ".." << c.max << " w" << c.width << " g" << c.growth;
}

TEST(BucketText, AgreesWithTheBucketByBucketScan) {
    // Sweeps small ranges with min at -7, -2 and 3, widths and growths that include the clamped
    // values -1 and 0, and values up to two past each end. Every label, clamp and out-of-range
    // case is checked against the scan.
    for (i32 min = -7; min <= 3; min += 5)
        for (i32 max = min; max <= min + 40; max += 3)
            for (i32 w = -1; w <= 12; w++)
                for (i32 g = -1; g <= 4; g++)
                    for (i32 v = min - 2; v <= max + 2; v++)
                        ASSERT_EQ(Bucket(v, min, max, w, g), BucketByScan(v, min, max, w, g))
                            << v << " " << min << " " << max << " " << w << " " << g;
}

TEST(DurationText, LabelsOfTheExamples) {
    // Durations in seconds: below 60 is "<1 m", then minute bands up to "51-61 m", hour bands from
    // 3600, day bands from 86400, and ">30 d" from 31 days up to the largest u32.
    const std::pair<u32, const char*> cases[] = {
        {0, "<1 m"},      {30, "<1 m"},          {59, "<1 m"},           {60, "1-11 m"},
        {600, "1-11 m"},  {3599, "51-61 m"},     {3600, "1-4 h"},        {86399, "22-25 h"},
        {86400, "1-4 d"}, {31 * 86400, ">30 d"}, {4294967295u, ">30 d"},
    };
    for (auto& c : cases)
        EXPECT_STREQ(DurationText(c.first).GetBuffer(), c.second) << c.first;
}

class AnalyticsEvents : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Records in memory each event the bridge forwards. TearDown clears the sink, which the
        // file-log tests below treat as the default file at <data>/analytics.jsonl.
        plat::Analytics_SetSink(&recorder);
    }
    void TearDown() override {
        plat::Analytics_SetSink(nullptr);
        BridgeTest::TearDown();
    }
    plat::RecordingAnalytics recorder;
};

TEST_F(AnalyticsEvents, GameEventsCarryTheirParametersInOrder) {
    // 7 rounds reads "5-10" and 600 s of run time "1-11 m". Install at 1000 with the clock two
    // days later reads "1-4 d".
    LogEventSuspend(7, true, 600, 1000, 1000 + 86400 * 2);
    // A time of 41.9 falls in "40-50" and cash of 120 in "100-150".
    LogEventRoundComplete(3, 41.9f, 120, 12, 4, 2, 1);
    LogEventUnlock(5, 30, 100, 50, 0, 900, 250);
    LogEventFacebookFirstConnect(30, 0, 0, 0);
    auto r = recorder.Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].name, "Suspend");
    EXPECT_FALSE(r[0].timed);
    plat::AnalyticsParams suspend = {{"SessionRoundCount", "5-10"},
                                     {"FacebookLogin", "true"},
                                     {"AppRunTime", "1-11 m"},
                                     {"TimeFromInstall", "1-4 d"}};
    EXPECT_EQ(r[0].params, suspend);
    plat::AnalyticsParams complete = {{"VantorIndex", "3"},   {"Time", "40-50"},  {"Cash", "100-150"},
                                      {"RampCount", "10-15"}, {"MostFlips", "4"}, {"PerfectCount", "2"},
                                      {"PerfectChain", "1"}};
    EXPECT_EQ(r[1].params, complete);
    // Unlock: named by the skin; no rounds played gives 0 cash per round; a clock set back
    // before the install time reads as a very old install.
    EXPECT_EQ(r[2].name, "Unlock_5");
    plat::AnalyticsParams unlock = {{"AppRunTime", "<1 m"},   {"TimeFromInstall", ">30 d"},
                                    {"MaxVantorIndex", "5"},  {"RoundCount", "0-10"},
                                    {"CashPerRound", "0"},    {"GameCash", "500-1000"},
                                    {"RewardCash", "250-750"}};
    EXPECT_EQ(r[2].params, unlock);
    // The first-connect round count of 30 uses the 1..500, width 10, growth 5 range, giving
    // "26-46".
    EXPECT_EQ(r[3].params[0], (std::pair<std::string, std::string>("RoundCount", "26-46")));
}

TEST_F(AnalyticsEvents, RewardShareAndRoundEventsUseTheirOwnRanges) {
    // Values chosen so that swapping a range (0 vs 250 start, 500 vs 1000 width, 5 vs 50)
    // changes a label.
    LogEventRewardVideoAttempt(4, 1200, 300, false);
    LogEventRewardVideo(1500, 49999, 50001, 101, 6);
    LogEventFacebookAddFriend(120, 3600, 500, 400);
    LogEventRoundStart(12, 1);
    LogEventShare(1000, 51, 2, 0, 3, false);
    auto r = recorder.Records();
    ASSERT_EQ(r.size(), 5u);
    const std::pair<const char*, plat::AnalyticsParams> expected[] = {
        {"RewardVideoAttempt",
         {{"MaxVantorIndex", "4"},
          {"GameCash", "1000-1500"},
          {"RewardCash", "250-750"},
          {"AdReady", "false"}}},
        {"RewardVideo",
         {{"Cash", "1000-2000"},
          {"GameCash", "49500-50001"},
          {"RewardCash", ">50000"},
          {"SessionRoundCount", ">100"},
          {"MaxVantorIndex", "6"}}},
        {"FacebookAddFriend",
         {{"RoundCount", "100-150"}, {"AppRunTime", "1-4 h"}, {"TimeFromInstall", ">30 d"}}},
        {"RoundStart", {{"SessionRoundCount", "10-15"}, {"VantorIndex", "1"}}},
        {"Share",
         {{"Score", "950-1001"},
          {"RampCount", ">50"},
          {"VantorIndex", "2"},
          {"ShareCount", "0"},
          {"SessionRoundCount", "0-5"},
          {"FacebookLogin", "false"}}},
    };
    for (size_t i = 0; i < r.size(); i++) {
        EXPECT_EQ(r[i].name, expected[i].first);
        EXPECT_FALSE(r[i].timed) << r[i].name;
        EXPECT_EQ(r[i].params, expected[i].second) << r[i].name;
    }
}

TEST_F(AnalyticsEvents, RateDialogOutsideTheThreeButtonsSendsNothing) {
    // Only 0, 1 and 2 are buttons, and 2 is sent as "Later".
    LogEventRateDialog(3);
    LogEventRateDialog(-1);
    EXPECT_TRUE(recorder.Records().empty());
    LogEventRateDialog(2);
    auto r = recorder.Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].params, (plat::AnalyticsParams{{"Button", "Later"}}));
}

TEST_F(AnalyticsEvents, BridgeSendsOneDictionaryAndTheTimedFlag) {
    ArrayFixed<EventParam> p;
    AddEventParam(p, "A", "1");
    AddEventParam(p, "B", "2");
    AddEventParam(p, "A", "3");  // a dictionary holds a key once
    // The last value given for a repeated key is the one sent, and true arrives as the timed flag.
    FlurryLib::Instance()->LogEvent("Two", p, true);
    auto r = recorder.Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].timed);
    EXPECT_EQ(r[0].params, (plat::AnalyticsParams{{"A", "3"}, {"B", "2"}}));
}

TEST_F(AnalyticsEvents, KeyThatIsNotUtf8StartsNoSession) {
    // A malformed key and a null key record nothing; only a valid key starts a session.
    FlurryLib::Instance()->StartSession("\xC3\x28");
    FlurryLib::Instance()->StartSession(nullptr);
    EXPECT_TRUE(recorder.Records().empty());
    FlurryLib::Instance()->StartSession(GetServiceKey(kServiceKeyAnalytics));
    ASSERT_EQ(recorder.Records().size(), 1u);
    EXPECT_EQ(recorder.Records()[0].type, "session");
}

TEST_F(AnalyticsEvents, JsonLinesFileHoldsEventsErrorsAndNeverTheKey) {
    plat::Analytics_SetSink(nullptr);  // the default: <data>/analytics.jsonl
    FlurryLib::Instance()->StartSession(GetServiceKey(kServiceKeyAnalytics));
    LogEventRoundStart(0, 2);
    // The message holds quotes and a newline, which must be escaped or the error would split
    // across two lines of the file.
    FlurryLib::Instance()->LogError("NSRangeException", "index 3 \"beyond\"\nbounds");
    std::string text = ReadFile(DataPath("analytics.jsonl"));
    std::vector<std::string> lines;
    size_t start = 0, nl;
    // Only text ended by '\n' counts as a line, so three lines means the session, the event and
    // the error, each complete.
    while ((nl = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0].find("{\"type\":\"session\""), 0u);
    EXPECT_NE(
        lines[1].find("\"name\":\"RoundStart\",\"timed\":false,\"params\":{\"SessionRoundCount\":\"0-5\","
                      "\"VantorIndex\":\"2\"}}"),
        std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("\"message\":\"index 3 \\\"beyond\\\"\\nbounds\""), std::string::npos)
        << lines[2];
    // The service key's text appears nowhere in the file.
    EXPECT_EQ(text.find(GetServiceKey(kServiceKeyAnalytics)), std::string::npos);
}

// The log keeps its newest lines within its cap: the file and the one moved aside are each at
// most the limit, hold whole lines, and follow on from each other up to the last event.
TEST_F(AnalyticsEvents, JsonLinesFileIsCappedAndKeepsTheNewestLines) {
    ASSERT_TRUE(plat::DataFolder_Ensure());
    const std::string path = DataPath("capped.jsonl");
    // A cap of 1000 bytes against 200 events forces the file to be moved aside to ".1" several
    // times.
    plat::JsonLinesAnalytics log(path, 1000);
    for (int n = 0; n < 200; n++)
        log.LogEvent("E" + std::to_string(n), {{"Round", std::to_string(n)}}, false);
    auto events = [&](const std::string& file) {
        const std::string text = ReadFile(file);
        EXPECT_LE(text.size(), 1000u) << file;
        std::vector<int> numbers;
        size_t start = 0, nl;
        while ((nl = text.find('\n', start)) != std::string::npos) {
            const std::string line = text.substr(start, nl - start);
            // Each line must end in the event's closing braces, so no line was cut. The number
            // after the nine characters of "name":"E is the event's index.
            EXPECT_EQ(line.substr(line.size() - 2), "}}") << line;
            const size_t at = line.find("\"name\":\"E");
            EXPECT_NE(at, std::string::npos) << line;
            numbers.push_back(atoi(line.c_str() + at + 9));
            start = nl + 1;
        }
        EXPECT_EQ(start, text.size()) << file << " ends in a part of a line";
        return numbers;
    };
    const std::vector<int> older = events(path + ".1"), newest = events(path);
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(newest.empty());
    // The older file ends just before the newest file begins, with no event lost between them.
    EXPECT_EQ(older.back() + 1, newest.front());
    EXPECT_EQ(newest.back(), 199);
    EXPECT_GT(older.front(), 0) << "the oldest lines were dropped";
}

// Where the log cannot be moved aside (a folder in the way of the older file, or a folder that
// takes no new name), it still keeps within its limit: the newest whole lines up to the last event,
// the service log saying so once. Once the way is clear, the log is moved aside again, and a new
// blockage is told again.
TEST_F(AnalyticsEvents, JsonLinesFileStaysCappedWhenItCannotBeMovedAside) {
    struct Case {
        const char* what;
        const char* folder;
        std::function<void(const std::string&path)> block, clear;
    };
    const Case cases[] = {
        {"a folder in the way of the older file", "in-the-way",
         [](const std::string& path) {
             // Replaces the older file with a folder so the rename onto ".1" fails.
             unlink((path + ".1").c_str());
             mkdir((path + ".1").c_str(), 0700);
         },
         [](const std::string& path) { rmdir((path + ".1").c_str()); }},
        {"a folder that takes no new name", "read-only",
         [](const std::string& path) { chmod(path.substr(0, path.rfind('/')).c_str(), 0500); },
         [](const std::string& path) { chmod(path.substr(0, path.rfind('/')).c_str(), 0700); }},
    };
    auto logEvents = [](plat::JsonLinesAnalytics& log, int from, int to) {
        for (int n = from; n < to; n++)
            log.LogEvent("E" + std::to_string(n), {{"Round", std::to_string(n)}}, false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = DataPath(c.folder), path = folder + "/capped.jsonl";
        ASSERT_TRUE(plat::MakeDirs0700(folder, nullptr));
        // Counts the service log lines reporting that this path could not be moved aside.
        auto told = [&] {
            int lines = 0;
            for (const std::string& l : LogLines())
                lines += l.find("ANALYTICS: cannot move " + path + " aside: ") == 0;
            return lines;
        };
        plat::JsonLinesAnalytics log(path, 1000);
        logEvents(log, 0, 5);
        c.block(path);
        // Tries the rename directly to see whether the blockage holds. Where it succeeds, the case
        // is skipped once the blockage is cleared.
        if (rename(path.c_str(), (path + ".1").c_str()) == 0) {
            // Root's renames are not bound by the folder's permissions.
            printf("[  NOTE    ] not made here: %s\n", c.what);
            c.clear(path);
            continue;
        }
        // 195 more events overflow the cap many times while the move is blocked.
        logEvents(log, 5, 200);
        const std::string text = ReadFile(path);
        EXPECT_LE(text.size(), 1000u);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.compare(0, 2, "{\""), 0) << "the file begins in a part of a line";
        EXPECT_NE(text.find("\"name\":\"E199\""), std::string::npos) << "the newest line is missing";
        // It is reported once, though the file overflowed many times.
        EXPECT_EQ(told(), 1);
        EXPECT_TRUE(LogContains("; its older lines are dropped instead"));

        // Once cleared, the next overflow moves the file aside again, leaving a regular ".1".
        c.clear(path);
        logEvents(log, 200, 220);
        struct stat st;
        EXPECT_EQ(stat((path + ".1").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the log was not moved aside once it could be";
        EXPECT_EQ(told(), 1);

        // Blocking again after a successful move counts as a new blockage and is reported a second
        // time.
        c.block(path);
        logEvents(log, 220, 240);
        EXPECT_LE(ReadFile(path).size(), 1000u);
        EXPECT_EQ(told(), 2) << "a new blockage was not told";
        c.clear(path);
    }
}

// A log that cannot be opened (a folder where the file goes) loses its lines and says so once, not
// once a line; once it can be written it takes lines again, and a new failure is told again.
TEST_F(AnalyticsEvents, AnUnwritableLogIsToldOnceUntilItCanBeWritten) {
    ASSERT_TRUE(plat::DataFolder_Ensure());
    const std::string path = DataPath("blocked.jsonl");
    // Counts the exact report for this path with the text for EISDIR.
    auto told = [&] {
        int lines = 0;
        for (const std::string& l : LogLines())
            lines += l == "ANALYTICS: cannot open " + path + ": " + strerror(EISDIR) +
                              "; events are not logged until it can be";
        return lines;
    };
    plat::JsonLinesAnalytics log(path, 1000);
    // The folder takes the path after the log is built, so the failure shows only when events are
    // written.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    for (int n = 0; n < 10; n++)
        log.LogEvent("Lost", {}, false);
    EXPECT_EQ(told(), 1);
    ASSERT_EQ(rmdir(path.c_str()), 0);
    // With the folder gone, the next event opens the file and is written.
    log.LogEvent("Kept", {}, false);
    EXPECT_NE(ReadFile(path).find("\"name\":\"Kept\""), std::string::npos);
    ASSERT_EQ(unlink(path.c_str()), 0);
    // A folder in the file's place again makes a new failure, reported once more.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    log.LogEvent("Lost again", {}, false);
    EXPECT_EQ(told(), 2);
}

TEST(JsonQuote, EscapesControlsAndReplacesBrokenUtf8) {
    EXPECT_EQ(plat::JsonQuote(std::string("a\x01\tb\xFF", 5)), "\"a\\u0001\\tb\xEF\xBF\xBD\"");
    EXPECT_EQ(plat::JsonQuote("\xE6\x97\xA5"), "\"\xE6\x97\xA5\"");
}

}  // namespace
