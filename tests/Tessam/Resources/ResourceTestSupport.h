// Shared by the resource tests: a scratch folder, a recording callback, a maker that makes
// plain test resources (and can be told to fail, throw or wait), and a creator with files in
// memory that records what was asked of it.
#pragma once

#include "../../Support/TempFolder.h"

#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Stream.h"
#include "Tessam/XML.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

void WriteFile(const std::string& path, const std::string& bytes);  // creates parent folders

// A script from XML text; path picks the node (root when empty).
void ParseScript(ResourceScript& script, const wchar_t* xml, const wchar_t* path = L"");
std::vector<std::string> EntryNames(const ResourceScript& script);
std::string Narrow(const CString<wchar_t>& text);

class RecordingCallback : public ILoadCallback {
public:
    void Progress(i32 percent, const char* text) override;
    void Error(const char* text) override;
    void Failed(const char* name) override;

    std::vector<std::pair<i32, std::string>> progress() const;
    std::vector<std::string> errors() const;
    std::vector<std::string> failed() const;
    bool complete() const { return m_complete.load(); }
    std::thread::id progressThread() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<i32, std::string>> m_progress;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_failed;
    std::thread::id m_thread;
    std::atomic<bool> m_complete{false};
};

// Counts deletions, so tests can see who freed what.
class TestResource : public IResource {
public:
    TestResource(const char* name, std::string content, std::atomic<int>* deleted)
        : IResource(name), content(std::move(content)), m_deleted(deleted) {}
    ~TestResource() override {
        if (m_deleted)
            ++*m_deleted;
    }
    std::string content;  // the stream's bytes, or "<null>"

private:
    std::atomic<int>* m_deleted;
};

class TestMaker : public IResourceMaker {
public:
    IResource* Make(ResourceParams* params, IIOStream* stream) override;

    // Called before making; may throw, wait or record. Return false to make nothing.
    std::function<bool(const std::string& name)> before;
    std::atomic<int> made{0};
    std::atomic<int> deleted{0};
    std::mutex mutex;
    std::vector<std::string> order;  // names in the order they were asked for
    std::vector<std::thread::id> threads;
};

class MemoryCreator : public IIOStreamCreator {
public:
    std::map<std::string, std::string> files;  // path -> bytes
    std::vector<std::string> asked;            // Exists calls, in order
    std::vector<std::string>* log = nullptr;   // shared with another creator: tag + path
    std::string tag;
    int open = 0;

    IIOStream* CreateStream(const FilePath& path, i32 mode) override;
    bool CloseStream(IIOStream* stream) override;
    IIOStream* OpenReadWrite(const FilePath&) override { return nullptr; }
    bool Delete(const FilePath&) override { return false; }
    bool Exists(const FilePath& path) override;
    bool Rename(const FilePath&, const FilePath&) override { return false; }
};

class RecordingHook : public IResourceGraphicsHook {
public:
    void BeginThreadContext() override;
    void EndThreadContext() override;
    void ForgetResource(IResource* resource) override;

    std::mutex mutex;
    std::vector<std::string> events;  // "begin", "end", "forget <name>"
    std::vector<std::thread::id> contextThreads;
};

// A fresh loader over a scratch folder: engine current directory = the folder, media folder
// "media", maker "test" registered.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Media(const std::string& relative) const { return dir + "/media/" + relative; }
    // A script of <Resource type="test" name=.. path=..> entries; an empty path is left out.
    static void AddEntry(ResourceScript& script, const char* name, const char* path = "",
                         const char* type = "test");
    TestResource* Find(const char* name) { return dynamic_cast<TestResource*>(loader->FindResource(name)); }

    std::string dir;
    std::string savedEngineDir;
    std::unique_ptr<ResourceLoader> loader;
    TestMaker maker;
};
