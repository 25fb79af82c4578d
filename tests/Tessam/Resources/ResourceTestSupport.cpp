// Shared by the resource tests (implementation).
#include "ResourceTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Creates the missing parent folders first, so fixtures can write into media/ before anything else
// has made it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps the bytes exactly as given.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ParseScript(ResourceScript& script, const wchar_t* xml, const wchar_t* path) {
    XmlDocument doc{CString<wchar_t>(xml)};
    // An ASSERT in a void helper returns only from this helper; the calling test continues but is
    // marked failed.
    ASSERT_NE(doc.GetRoot(), nullptr);
    // A null or empty path means the root; FindNode can return null, and Parse of null adds
    // nothing.
    XmlNode* node = (path && path[0]) ? doc.FindNode(path) : doc.GetRoot();
    script.Parse(node);
}

std::string Narrow(const CString<wchar_t>& text) {
    CString<char> out;
    ToNarrowString(text, out);
    return out.c_str();
}

// Walks the script from GetFirst along GetNext until -1, so the names come out in script order.
std::vector<std::string> EntryNames(const ResourceScript& script) {
    std::vector<std::string> names;
    for (i32 i = script.GetFirst(); i != -1; i = script.GetNext(i))
        names.push_back(Narrow(script.Get(i).GetName()));
    return names;
}

// Threaded loads can report from other threads, so every record is taken under the mutex.
void RecordingCallback::Progress(i32 percent, const char* text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.emplace_back(percent, text);
    // Only the last reporting thread is kept.
    m_thread = std::this_thread::get_id();
    // complete is atomic, so complete() can be read without the mutex.
    if (percent == 100)
        m_complete = true;
}

void RecordingCallback::Error(const char* text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors.emplace_back(text);
}

void RecordingCallback::Failed(const char* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failed.emplace_back(name);
}

// Returns a copy made under the lock, so a test can read while a load is still reporting.
std::vector<std::pair<i32, std::string>> RecordingCallback::progress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

std::vector<std::string> RecordingCallback::errors() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

std::vector<std::string> RecordingCallback::failed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

std::thread::id RecordingCallback::progressThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread;
}

// Records the name and the calling thread before calling before, so an entry that before refuses
// still shows up in order and threads.
IResource* TestMaker::Make(ResourceParams* params, IIOStream* stream) {
    std::string name = Narrow(params->GetValue(L"name"));
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(name);
        threads.push_back(std::this_thread::get_id());
    }
    // A before that returns false makes nothing; a before that throws passes the exception out of
    // Make.
    if (before && !before(name))
        return nullptr;
    // With no stream, the content stays "<null>", which tests use to detect an entry found
    // nowhere.
    std::string content = "<null>";
    if (stream) {
        // The buffer is sized from the stream, so a zero-length entry gives empty content and no
        // Read call.
        content.assign(static_cast<size_t>(stream->GetSize()), '\0');
        if (!content.empty())
            stream->Read(content.data(), static_cast<u32>(content.size()));
    }
    // made counts only resources actually created; each one gets &deleted, so destructions are
    // counted too.
    ++made;
    return new TestResource(name.c_str(), content, &deleted);
}

// Looks up the exact path text; anything not in files gives null.
IIOStream* MemoryCreator::CreateStream(const FilePath& path, i32 mode) {
    auto it = files.find(path.path.c_str());
    if (it == files.end())
        return nullptr;
    // StreamModeWrite is added so the file's bytes can be written into the new stream, which is
    // then rewound so the caller reads from the start.
    MemoryStream* stream = new MemoryStream(path, 16, 0, mode | StreamModeWrite);
    stream->Write(it->second.data(), static_cast<u32>(it->second.size()));
    stream->Seek(0, StreamOriginStart);
    // open rises with each stream handed out and falls in CloseStream, so a test can check that
    // every stream was closed.
    ++open;
    return stream;
}

// A null stream is refused and leaves open unchanged.
bool MemoryCreator::CloseStream(IIOStream* stream) {
    if (!stream)
        return false;
    delete stream;
    --open;
    return true;
}

// Every query is recorded in asked; when log is shared, the tag shows which creator received each
// query.
bool MemoryCreator::Exists(const FilePath& path) {
    asked.push_back(path.path.c_str());
    if (log)
        log->push_back(tag + path.path.c_str());
    return files.count(path.path.c_str()) > 0;
}

// Records the event together with the calling thread, so a test can check which thread opened and
// closed a context.
void RecordingHook::BeginThreadContext() {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back("begin");
    contextThreads.push_back(std::this_thread::get_id());
}

void RecordingHook::EndThreadContext() {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back("end");
    contextThreads.push_back(std::this_thread::get_id());
}

// Records the name of each resource the loader tells the hook to forget.
void RecordingHook::ForgetResource(IResource* resource) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::string("forget ") + resource->GetName());
}

// Makes a scratch folder and the engine's current directory, saving the old one, so the relative
// media folder resolves inside the scratch folder.
void LoaderFixture::SetUp() {
    dir = MakeTempDir("tessam-res");
    savedEngineDir = Dir_GetCurrent();
    Dir_SetCurrent(dir.c_str());
    loader = std::make_unique<ResourceLoader>();
    loader->SetMediaFolder("media");
    // The loader receives the address of the fixture's own maker under type "test".
    loader->RegisterMaker("test", &maker);
}

// The loader is destroyed first, while the folder it worked in still exists, then the old
// directory is restored and the scratch folder removed.
void LoaderFixture::TearDown() {
    loader.reset();
    Dir_SetCurrent(savedEngineDir.c_str());
    RemoveTree(dir);
}

void LoaderFixture::AddEntry(ResourceScript& script, const char* name, const char* path, const char* type) {
    ResourceParams params;
    // Widens each byte through unsigned char, so bytes 128 to 255 become code values 128 to 255
    // rather than negative ones.
    auto wide = [](const char* s) {
        CString<wchar_t> out;
        for (; *s; ++s)
            out.AppendChar(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
        return out;
    };
    // Attributes go in as type, name, path; a null type or name and an empty path are skipped.
    if (type)
        params.AddParam(L"type", wide(type));
    if (name)
        params.AddParam(L"name", wide(name));
    if (path && path[0])
        params.AddParam(L"path", wide(path));
    // Add merges by name; tests that need several nameless entries parse XML instead.
    script.Add(params);
}
