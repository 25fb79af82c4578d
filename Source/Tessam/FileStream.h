// A stdio file that is its own stream creator: CreateStream opens the file and hands
// out the object itself, so one FileStream holds at most one open file.
#pragma once

#include "Tessam/Stream.h"

#include <cstdio>

class FileStream : public IIOStreamCreator, public IIOStream {
public:
    FileStream();
    // Closes a file that its owner left open.
    ~FileStream() override;

    // Creator side. Opening while a file is open closes the old one first.
    IIOStream* CreateStream(const FilePath& path, i32 mode) override;
    bool CloseStream(IIOStream* stream) override;
    IIOStream* OpenReadWrite(const FilePath& path) override;
    bool Delete(const FilePath& path) override;
    // True for regular files only, not folders.
    bool Exists(const FilePath& path) override;
    bool Rename(const FilePath& from, const FilePath& to) override;

    // Stream side.
    const FilePath& GetPath() const override { return m_path; }
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void* buffer, u32 count) override;
    i32 Seek(i32 offset, i32 origin) override;
    i32 Tell() override;
    i32 GetSize() override;
    bool CanRead() const override { return (m_mode & StreamModeRead) != 0; }
    bool CanWrite() const override { return (m_mode & StreamModeWrite) != 0; }
    bool IsOpen() const override { return m_pFile != nullptr; }
    bool IsEOF() override { return Tell() >= GetSize(); }

    bool Truncate(u32 length);
    // As OpenReadWrite, but an existing file is emptied.
    IIOStream* Create(const FilePath& path);

private:
    bool CloseFile();
    bool MakeFolder(const FilePath& path);
    IIOStream* OpenWritable(const FilePath& path, bool truncate);

    FilePath m_path;
    FILE* m_pFile;
    i32 m_mode;
};
