// The analytics client on the desktop (implementation).
#include "Platform/Services/AnalyticsLog.h"

#include "Platform/Services/DataFolder.h"
#include "Platform/Services/PlatformString.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/WallClock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (uint32_t cp : CodePointsFromUtf8(text)) {
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029) {
                    char buf[8];
                    snprintf(buf, sizeof buf, "\\u%04x", cp);
                    out += buf;
                } else {
                    AppendUtf8(out, cp);
                }
        }
    }
    out += "\"";
    return out;
}

namespace {
std::string NowMs() {
    // Wall-clock microseconds divided by 1000, written in decimal.
    return std::to_string(static_cast<unsigned long long>(WallClock_Microseconds() / 1000u));
}
}  // namespace

void JsonLinesAnalytics::Append(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string l = line + "\n";
    int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    struct stat st;
    // The file is moved aside only when it already has content and the line would pass the limit.
    // With the default limit of 524288, a 524200-byte file and a 100-byte line give 524300 and a
    // move. An empty file takes any line, however long.
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 && size_t(st.st_size) + l.size() > m_limit) {
        if (rename(m_path.c_str(), (m_path + ".1").c_str()) == 0) {
            m_toldBlocked = false;
            close(fd);
            // The old descriptor points at the renamed file, so it is reopened to create a fresh
            // file at the path.
            fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        } else {
            // Still within the limit: the older lines go, the newest are kept.
            const int why = errno;
            // Truncating through the O_APPEND descriptor empties the file in place, so the next
            // write starts it at offset 0.
            const bool emptied = ftruncate(fd, 0) == 0;
            if (!m_toldBlocked)
                SysLog("ANALYTICS: cannot move %s aside: %s; %s", m_path.c_str(), strerror(why),
                       emptied ? "its older lines are dropped instead" : "new lines are dropped");
            m_toldBlocked = true;
            // With the file neither moved nor emptied, this line is dropped and the file stays as
            // it was.
            if (!emptied) {
                close(fd);
                return;
            }
        }
    }
    // A log that cannot be written is told once, until a line is written again.
    const auto cannot = [&](const char* what, int why) {
        if (!m_toldUnwritable)
            SysLog("ANALYTICS: cannot %s %s: %s; events are not logged until it can be", what, m_path.c_str(),
                   why ? strerror(why) : "nothing written");
        m_toldUnwritable = true;
    };
    if (fd < 0) {
        cannot("open", errno);
        return;
    }
    // One write per line so lines of two processes never interleave.
    size_t done = 0;
    // Loops over partial writes and retries on EINTR. A write returning 0 is reported as "nothing
    // written", since errno says nothing then.
    while (done < l.size()) {
        ssize_t w = write(fd, l.data() + done, l.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            cannot("write", w < 0 ? errno : 0);
            break;
        }
        done += (size_t)w;
    }
    // Only a line written in full re-arms the one-time "cannot write" message.
    if (done == l.size())
        m_toldUnwritable = false;
    close(fd);
}

void JsonLinesAnalytics::StartSession() {
    Append("{\"type\":\"session\",\"t\":" + NowMs() + "}");
}

void JsonLinesAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params, bool timed) {
    std::string line = "{\"type\":\"event\",\"t\":" + NowMs() + ",\"name\":" + JsonQuote(name) +
                       ",\"timed\":" + (timed ? "true" : "false") + ",\"params\":{";
    // Params are written in the order given, and keys are not merged, so a repeated key appears
    // twice in the object.
    for (size_t i = 0; i < params.size(); i++) {
        if (i)
            line += ",";
        line += JsonQuote(params[i].first) + ":" + JsonQuote(params[i].second);
    }
    line += "}}";
    Append(line);
}

void JsonLinesAnalytics::LogError(const std::string& name, const std::string& message) {
    Append("{\"type\":\"error\",\"t\":" + NowMs() + ",\"name\":" + JsonQuote(name) +
           ",\"message\":" + JsonQuote(message) + "}");
}

void RecordingAnalytics::StartSession() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Fields the record type does not use stay empty or false.
    Record r;
    r.type = "session";
    m_records.push_back(r);
}

void RecordingAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params, bool timed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Record r;
    r.type = "event";
    r.name = name;
    r.params = params;
    r.timed = timed;
    m_records.push_back(r);
}

void RecordingAnalytics::LogError(const std::string& name, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Record r;
    r.type = "error";
    r.name = name;
    r.message = message;
    m_records.push_back(r);
}

std::vector<RecordingAnalytics::Record> RecordingAnalytics::Records() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while other threads keep
    // recording.
    return m_records;
}

void RecordingAnalytics::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.clear();
}

namespace {
std::mutex gSinkMutex;
IAnalyticsSink* gSink = nullptr;
std::unique_ptr<JsonLinesAnalytics> gDefault;
// Earlier defaults stay alive: a caller on another thread may still hold one.
std::vector<std::unique_ptr<JsonLinesAnalytics>> gRetired;
}  // namespace

IAnalyticsSink* Analytics_Sink() {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    if (gSink)
        return gSink;
    std::string path = DataFolder_Path() + "/analytics.jsonl";
    // The default is rebuilt whenever the data folder path changes, for example after an override.
    // The result of DataFolder_Ensure is not checked here; a folder that cannot be made shows up
    // later as the "cannot open" log message.
    if (!gDefault || gDefault->Path() != path) {
        DataFolder_Ensure();
        if (gDefault)
            gRetired.push_back(std::move(gDefault));
        gDefault.reset(new JsonLinesAnalytics(path));
    }
    return gDefault.get();
}

void Analytics_SetSink(IAnalyticsSink* sink) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    // Guarded by the same mutex as Analytics_Sink, so a reader sees either the old sink or the new
    // one.
    gSink = sink;
}

}  // namespace plat
