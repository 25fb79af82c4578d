// A stdio file that is its own stream creator (implementation).
#include "Tessam/FileStream.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

FileStream::FileStream() : m_pFile(nullptr), m_mode(StreamModeRead) {}

FileStream::~FileStream() {
    CloseFile();
}

bool FileStream::CloseFile() {
    if (m_pFile == nullptr)
        return false;
    int result = fclose(m_pFile);
    m_pFile = nullptr;
    return result == 0;
}

IIOStream* FileStream::CreateStream(const FilePath& path, i32 mode) {
    CloseFile();
    m_path = path;
    m_mode = mode;
    // "e" in every mode: closed on exec, so a program the game starts keeps none of its files.
    m_pFile = fopen(path.path.c_str(), mode == StreamModeRead ? "rbe" : "rb+e");
    return m_pFile ? static_cast<IIOStream*>(this) : nullptr;
}

bool FileStream::MakeFolder(const FilePath& path) {
    if (path.folder.IsEmpty())
        return true;
    return mkdir(path.folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// Read-write, in the path's folder (made when it is missing, one level only). truncate empties
// an existing file; otherwise it is kept and only a missing one is made. The file may still
// be null when both opens fail: IsOpen tells.
IIOStream* FileStream::OpenWritable(const FilePath& path, bool truncate) {
    CloseFile();
    m_path = path;
    m_mode = StreamModeReadWrite;
    if (!MakeFolder(path))
        return nullptr;
    m_pFile = truncate ? nullptr : fopen(path.path.c_str(), "rb+e");
    if (m_pFile == nullptr)
        m_pFile = fopen(path.path.c_str(), "wb+e");
    return static_cast<IIOStream*>(this);
}

IIOStream* FileStream::OpenReadWrite(const FilePath& path) {
    return OpenWritable(path, false);
}

IIOStream* FileStream::Create(const FilePath& path) {
    return OpenWritable(path, true);
}

bool FileStream::CloseStream(IIOStream* stream) {
    if (stream != nullptr && stream != static_cast<IIOStream*>(this))
        return false;
    return CloseFile();
}

bool FileStream::Delete(const FilePath& path) {
    return remove(path.path.c_str()) == 0;
}

bool FileStream::Exists(const FilePath& path) {
    struct stat info;
    return stat(path.path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileStream::Rename(const FilePath& from, const FilePath& to) {
    return rename(from.path.c_str(), to.path.c_str()) == 0;
}

u32 FileStream::Read(void* buffer, u32 count) {
    if (m_pFile == nullptr || count == 0)
        return 0;
    return (u32)fread(buffer, 1, count, m_pFile);
}

u32 FileStream::Write(const void* buffer, u32 count) {
    if (m_pFile == nullptr || count == 0)
        return 0;
    return (u32)fwrite(buffer, 1, count, m_pFile);
}

i32 FileStream::Seek(i32 offset, i32 origin) {
    if (m_pFile == nullptr)
        return 0;
    int whence = origin == StreamOriginEnd ? SEEK_END : origin == StreamOriginCurrent ? SEEK_CUR : SEEK_SET;
    if (fseek(m_pFile, offset, whence) != 0)
        return 0;
    return (i32)ftell(m_pFile);
}

i32 FileStream::Tell() {
    if (m_pFile == nullptr)
        return 0;
    return (i32)ftell(m_pFile);
}

i32 FileStream::GetSize() {
    if (m_pFile == nullptr)
        return 0;
    long here = ftell(m_pFile);
    if (fseek(m_pFile, 0, SEEK_END) != 0)
        return 0;
    long size = ftell(m_pFile);
    fseek(m_pFile, here < 0 ? 0 : here, SEEK_SET);
    return size < 0 ? 0 : (i32)size;
}

bool FileStream::Truncate(u32 length) {
    if (m_pFile == nullptr)
        return false;
    fflush(m_pFile);
    fseek(m_pFile, 0, SEEK_SET);
    return ftruncate(fileno(m_pFile), (off_t)length) == 0;
}
