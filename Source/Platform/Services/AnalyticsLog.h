// The analytics client on the desktop: sessions, events and errors appended as JSON lines to
// <data>/analytics.jsonl, or kept in memory by a recorder for tests. The service key is
// never written anywhere.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plat {

typedef std::vector<std::pair<std::string, std::string>> AnalyticsParams;

class IAnalyticsSink {
public:
    virtual ~IAnalyticsSink() {}
    virtual void StartSession() = 0;
    virtual void LogEvent(const std::string& name, const AnalyticsParams& params, bool timed) = 0;
    virtual void LogError(const std::string& name, const std::string& message) = 0;
};

// One JSON object per line: {"type":"event","t":<ms since 1970>,"name":...,"timed":false,"params":{...}}
// The log is capped as desktop programs cap theirs: a line that would take the file past the limit
// first moves it to <path>.1 (replacing the one there), and the line begins a new file. The newest
// lines are kept, at most twice the limit in all. Where the file cannot be moved (<path>.1 a
// folder, a folder that takes no new name), the line begins the file anew in its place instead,
// the log saying so once. A file that cannot be written is told once too, until it can be.
class JsonLinesAnalytics : public IAnalyticsSink {
public:
    static constexpr size_t kDefaultLimit = size_t(512) << 10;
    explicit JsonLinesAnalytics(std::string path, size_t limit = kDefaultLimit)
        : m_path(std::move(path)), m_limit(limit) {}
    void StartSession() override;
    void LogEvent(const std::string& name, const AnalyticsParams& params, bool timed) override;
    void LogError(const std::string& name, const std::string& message) override;
    const std::string& Path() const { return m_path; }

private:
    void Append(const std::string& line);
    std::mutex m_mutex;
    std::string m_path;
    size_t m_limit;
    bool m_toldBlocked = false;     // the log said the file cannot be moved aside, and it still cannot
    bool m_toldUnwritable = false;  // the log said the file cannot be written, and no line was since
};

class RecordingAnalytics : public IAnalyticsSink {
public:
    struct Record {
        std::string type;  // "session", "event", "error"
        std::string name;
        AnalyticsParams params;
        bool timed = false;
        std::string message;
    };
    void StartSession() override;
    void LogEvent(const std::string& name, const AnalyticsParams& params, bool timed) override;
    void LogError(const std::string& name, const std::string& message) override;
    std::vector<Record> Records() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
};

// The sink the bridge uses: by default a JsonLinesAnalytics on <data>/analytics.jsonl made at
// first use. Setting one (not owned) replaces it; null goes back to the default.
IAnalyticsSink* Analytics_Sink();
void Analytics_SetSink(IAnalyticsSink* sink);

// JSON string literal of UTF-8 text (malformed bytes become U+FFFD).
std::string JsonQuote(const std::string& text);

}  // namespace plat
