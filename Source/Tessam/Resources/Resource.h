// The resource model: IResource (a named thing the loader owns), IResourceMaker (makes one
// type of resource from a script entry and the entry's opened file), ILoadCallback (what a
// load task reports) and DefaultCallback (collects the reports when the caller gives none).
// Depends on: CString, streams.
#pragma once

#include "Tessam/CString.h"

class IIOStream;
class ResourceParams;

class IResource {
public:
    explicit IResource(const char* name, const char* secondName = nullptr);
    virtual ~IResource();

    IResource(const IResource&) = delete;
    IResource& operator=(const IResource&) = delete;

    // The loader keys its table with these characters: they must not change while loaded.
    virtual const char* GetName() const;
    virtual const char* GetSecondName() const;
    virtual void Reserved4() {}
    virtual void Reserved5() {}

protected:
    CString<char> m_name;
    CString<char> m_secondName;  // nothing sets it; kept for the makers' interface
};

class IResourceMaker {
public:
    virtual ~IResourceMaker() {}
    // A new resource the caller owns, or null. stream is null when the entry has no path or
    // the path was found nowhere. Neither the entry nor the stream may be kept.
    virtual IResource* Make(ResourceParams* params, IIOStream* stream) = 0;
};

class ILoadCallback {
public:
    virtual ~ILoadCallback() {}
    // percent 0..100; text says what the task is doing.
    virtual void Progress(i32 percent, const char* text) = 0;
    // A problem with the task or with an entry.
    virtual void Error(const char* text) = 0;
    // The maker of that resource gave nothing.
    virtual void Failed(const char* name) = 0;
};

class DefaultCallback : public ILoadCallback {
public:
    DefaultCallback() : m_errorCount(0), m_failedCount(0) {}
    ~DefaultCallback() override {}

    void Progress(i32 percent, const char* text) override;
    void Error(const char* text) override;
    void Failed(const char* name) override;

    i32 GetErrorCount() const { return m_errorCount; }
    i32 GetFailedCount() const { return m_failedCount; }
    // Every report, each followed by a line feed.
    const char* GetErrors() const { return m_errors.c_str(); }
    const char* GetFailed() const { return m_failed.c_str(); }

private:
    i32 m_errorCount;
    CString<char> m_errors;
    i32 m_failedCount;
    CString<char> m_failed;
};
