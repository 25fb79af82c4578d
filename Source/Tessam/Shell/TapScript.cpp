// Touch script reader: tokens per line, then a check of every finger's sequence.
#include "Tessam/Shell/TapScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ActionName {
    const char* name;
    TapAction action;
    bool touch;  // takes a position and a finger
};

// "tap" maps to Down; Parse adds its Up by matching the token "tap", since both share the same
// action value.
const ActionName kActions[] = {
    {"down", TapAction::Down, true},      {"move", TapAction::Move, true},
    {"up", TapAction::Up, true},          {"cancel", TapAction::Cancel, true},
    {"tap", TapAction::Down, true},       {"pause", TapAction::Pause, false},
    {"resume", TapAction::Resume, false}, {"quit", TapAction::Quit, false},
};

// The longest part of a wrong token an error quotes: a line of a megabyte stays one short line.
constexpr size_t kQuotedBytes = 32;

// Formats "name:line: why" and adds the offending token when given. Always returns false, so
// callers can return it directly.
bool Fail(CString<char>* error, const char* name, i32 line, const char* why, const char* token) {
    if (error) {
        if (token) {
            size_t length = std::strlen(token);
            const bool cut = length > kQuotedBytes;
            if (cut) {
                // Cut before a whole UTF-8 character, not inside one.
                length = kQuotedBytes;
                // UTF-8 continuation bytes are 10xxxxxx. Backing off while token[length] is one
                // leaves the cut before a lead byte, so a two-byte character at bytes 31 and 32
                // makes the quote 31 bytes.
                while (length > 0 && (static_cast<unsigned char>(token[length]) & 0xC0) == 0x80)
                    --length;
            }
            error->Format("%s:%d: %s, found '%.*s%s'", name, line, why, static_cast<int>(length), token,
                          cut ? "..." : "");
        } else
            error->Format("%s:%d: %s", name, line, why);
    }
    return false;
}

bool ParseFrame(const char* token, u32* out) {
    u64 v = 0;
    // Limits the frame to 0..kMaxFrame, so the cast to u32 cannot truncate.
    if (!ParseDecimal(token, TapScript::kMaxFrame, &v))
        return false;
    *out = static_cast<u32>(v);
    return true;
}

bool ParseFraction(const char* token, f32* out) {
    char* end = nullptr;
    errno = 0;
    double v = strtod(token, &end);
    // The whole token must be a number (end reaches the terminator) that is finite and within 0 to
    // 1 inclusive; "0.5x", "nan" and "1.5" are refused.
    if (errno != 0 || end == token || *end != 0 || !std::isfinite(v) || v < 0.0 || v > 1.0)
        return false;
    *out = static_cast<f32>(v);
    return true;
}

// Splits a line at blanks, stopping at '#'.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    // Blanks are space, tab and CR, so lines ending in CRLF split the same way. A '#' ends both
    // the token and the line: "5#x" gives "5".
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            i++;
        if (i >= line.size() || line[i] == '#')
            break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
            i++;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

bool ParseDecimal(const char* text, u64 max, u64* out) {
    if (!text || !text[0])
        return false;
    // Checked before strtoull, which would accept leading blanks and a sign.
    for (const char* p = text; *p; p++)
        if (*p < '0' || *p > '9')
            return false;
    errno = 0;
    unsigned long long v = strtoull(text, nullptr, 10);
    // errno is set when the digits overflow unsigned long long; max then bounds the rest.
    if (errno != 0 || v > max)
        return false;
    *out = v;
    return true;
}

bool TapScript::Parse(const char* text, const char* name, CString<char>* error) {
    // Emptied up front and filled only at the end from the local array, so a failed Parse leaves
    // no events and the cursor at 0.
    m_events.RemoveAll();
    m_next = 0;
    if (!name)
        name = "(touch script)";
    Array<TapEvent> events;
    u32 lastFrame = 0;
    const char* p = text ? text : "";
    // Each line ends at '\n' or the end of text; line numbers count blank and comment lines too.
    for (i32 line = 1; *p; line++) {
        const char* eol = strchr(p, '\n');
        std::string content(p, eol ? static_cast<size_t>(eol - p) : strlen(p));
        p = eol ? eol + 1 : p + content.size();
        std::vector<std::string> t = Tokens(content);
        if (t.empty())
            continue;
        // Finger and position default to 0; pause, resume and quit keep them at 0.
        TapEvent e{0, TapAction::Quit, 0, 0, 0, line};
        if (!ParseFrame(t[0].c_str(), &e.frame))
            return Fail(error, name, line, "expected a frame number (0 to 100000000)", t[0].c_str());
        // A script is read from top to bottom as it is played: a line before an earlier frame is
        // a mistake in the file, not an order to sort.
        if (e.frame < lastFrame)
            return Fail(error, name, line,
                        "the frames go backwards (a later line needs the same or a later frame)",
                        t[0].c_str());
        lastFrame = e.frame;
        if (t.size() < 2)
            return Fail(error, name, line, "expected an action after the frame", nullptr);
        const ActionName* action = nullptr;
        for (const ActionName& a : kActions)
            if (t[1] == a.name)
                action = &a;
        if (!action)
            return Fail(error, name, line,
                        "expected an action (down, move, up, cancel, tap, pause, resume, quit)",
                        t[1].c_str());
        e.action = action->action;
        size_t used = 2;
        if (action->touch) {
            if (t.size() < 4)
                return Fail(error, name, line, "expected x and y after the action", nullptr);
            if (!ParseFraction(t[2].c_str(), &e.x))
                return Fail(error, name, line, "expected x as a fraction from 0 to 1", t[2].c_str());
            if (!ParseFraction(t[3].c_str(), &e.y))
                return Fail(error, name, line, "expected y as a fraction from 0 to 1", t[3].c_str());
            used = 4;
            // The finger is a single digit, so it always indexes down[] within kMaxFingers.
            if (t.size() >= 5 && t[4] == "finger") {
                if (t.size() < 6 || t[5].size() != 1 || t[5][0] < '0' || t[5][0] > '9')
                    return Fail(error, name, line, "expected a finger number from 0 to 9",
                                t.size() < 6 ? "" : t[5].c_str());
                e.finger = t[5][0] - '0';
                used = 6;
            }
        }
        // used counts the tokens consumed, so the first extra token is quoted in the error.
        if (t.size() > used)
            return Fail(error, name, line, "unexpected text after the event", t[used].c_str());
        events.Add(e);
        if (t[1] == "tap") {
            // Keeps the added Up within kMaxFrame, as a parsed frame would be.
            if (e.frame >= kMaxFrame)
                return Fail(error, name, line, "a tap needs a frame after it", nullptr);
            TapEvent up = e;
            up.frame = e.frame + 1;
            up.action = TapAction::Up;
            events.Add(up);
        }
    }
    // The stable sort by frame only moves tap Ups behind same-frame lines that follow the tap.
    // Lines "5 tap 0.5 0.5" then "5 move 0.6 0.5" are stored as down 5, up 6, move 5, and sorted
    // to down 5, move 5, up 6.
    std::stable_sort(events.begin(), events.end(),
                     [](const TapEvent& a, const TapEvent& b) { return a.frame < b.frame; });
    bool down[kMaxFingers] = {};
    // Replays each finger's state in play order; a finger may still be down when the script ends.
    // Errors cite e.line, which for an added Up is the tap's line.
    for (const TapEvent& e : events) {
        bool isDown = down[e.finger];
        switch (e.action) {
            case TapAction::Down:
                if (isDown)
                    return Fail(error, name, e.line, "this finger is already down", nullptr);
                down[e.finger] = true;
                break;
            case TapAction::Move:
            case TapAction::Up:
            case TapAction::Cancel:
                if (!isDown)
                    return Fail(error, name, e.line, "this finger is not down", nullptr);
                // Move leaves the finger down; Up and Cancel lift it.
                down[e.finger] = e.action == TapAction::Move;
                break;
            default:
                break;
        }
    }
    m_events = events;
    return true;
}

bool TapScript::Load(const char* path, CString<char>* error) {
    FILE* f = path ? fopen(path, "rbe") : nullptr;
    if (!f) {
        if (error)
            error->Format("%s: %s", path ? path : "(no file)", strerror(errno));
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads the whole file; ferror then tells a read failure from the end of the file.
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    bool readError = ferror(f) != 0;
    fclose(f);
    if (readError) {
        if (error)
            error->Format("%s: could not be read", path);
        return false;
    }
    // Parse takes a C string, which would end at the first NUL byte and drop the rest.
    if (text.find('\0') != std::string::npos) {
        if (error)
            error->Format("%s: is not a text file", path);
        return false;
    }
    return Parse(text.c_str(), path, error);
}

i32 TapScript::TakeFrame(u32 frame, Array<TapEvent>& out) {
    out.RemoveAll();
    // Events of frames the caller skipped are dropped, not delivered late. With events at 3, 3 and
    // 7, TakeFrame(5) gives nothing and leaves the cursor on the event at 7.
    while (m_next < m_events.GetCount() && m_events[m_next].frame < frame)
        m_next++;  // frames skipped by the caller
    // Copies only events of exactly frame. The cursor never moves back, so asking for an earlier
    // frame again returns none.
    while (m_next < m_events.GetCount() && m_events[m_next].frame == frame)
        out.Add(m_events[m_next++]);
    return out.GetCount();
}
