// The packed resource file: one file holding every media file of the game, its
// directory enciphered and proved by a SHA-1 digest, each entry zlib-compressed and
// enciphered on its own. FilePackStream opens it with the key and hands out one
// ReadPackStream per opened entry; an entry is read, deciphered and inflated once and
// shared while streams over it are open.
//
// Everything in the file is distrusted: a pack that is short, has a damaged header or a
// wrong digest, a directory that does not hold exactly the entries it claims, a bad name, an entry outside
// the file or an entry that does not inflate is refused with a message (GetLastError), never read past its
// end or served as stale bytes. One reader belongs to one thread at a time; two readers never share state.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/CString.h"
#include "Tessam/Cipher.h"
#include "Tessam/FileStream.h"
#include "Tessam/HashMap.h"
#include "Tessam/LinkedList.h"
#include "Tessam/Stream.h"

struct PackEntry {
    u32 nameLength;    // with the terminating zero
    const char* name;  // points into the reader's deciphered directory
    u32 offset;
    u32 size;
    u32 storedSize;
    i32 refCount;
    Array<u8> data;  // the inflated bytes while refCount is above 0
};

class PackCompression {
public:
    PackCompression() : m_level(9) {}
    void SetLevel(u32 level) { m_level = level < 9 ? level : 9; }
    u32 GetLevel() const { return m_level; }
    // Inflates one zlib stream; returns zlib's result and the bytes it produced.
    i32 Decompress(const u8* in, u32 inLength, u8* out, u32 outCapacity, u32* outLength) const;

private:
    u32 m_level;
};

class ReadPackStream : public IIOStream {
public:
    explicit ReadPackStream(PackEntry* entry);

    const FilePath& GetPath() const override { return m_path; }
    u32 Read(void* buffer, u32 count) override;
    u32 Write(const void*, u32) override { return 0; }
    // Clamped to [0, size]; from the end means size + offset.
    i32 Seek(i32 offset, i32 origin) override;
    i32 Tell() override { return m_position; }
    i32 GetSize() override { return (i32)m_pEntry->size; }
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return false; }
    bool IsOpen() const override { return true; }
    bool IsEOF() override { return (u32)m_position >= m_pEntry->size; }
    // The entry's inflated bytes, shared by every stream open over it.
    const u8* GetMemory() override { return m_pEntry->data.GetData(); }

    PackEntry* GetEntry() const { return m_pEntry; }

private:
    PackEntry* m_pEntry;
    FilePath m_path;
    i32 m_position;
};

class FilePackStream : public IIOStreamCreator {
public:
    enum {
        HeaderSize = 76,
        EntryFixedSize = 16,
        MaxEntries = 65535,
        DirectoryBuckets = 4096,
        ScratchSize = 65536,
        MaxEntrySize = 0x7FFFFFFF,  // plain bytes of one entry
        MaxFileSize = 0x7FFFFFFF,   // the whole pack
    };

    // The header, every byte of it checked when a pack opens: the signature, the entry count and
    // the directory's length (little-endian), zeros, the SHA-1 digest of the plain directory, a
    // zero word, the compression level (0 to 9) and a zero word.
    enum {
        HeaderSignature = 0,
        HeaderEntryCount = 16,
        HeaderDirectoryLength = 20,
        HeaderReserved = 24,
        HeaderDigest = 44,
        HeaderReservedWord = 64,
        HeaderLevel = 68,
        HeaderLastWord = 72,
        SignatureSize = 16,
        MaxLevel = 9,
    };
    static constexpr char kSignature[SignatureSize + 1] = "SKARVO PACK 1\0\0";

    // The rule for entry names, shared by the pack tool's writer and its extract: a
    // relative path of non-empty parts between '\' (or '/') separators, none of them "."
    // or "..". Every other byte is the name's own (':' included). Returns why a name is
    // refused, or null when it is fine. The reader itself only looks names up, so it
    // opens packs holding such names and leaves the refusal to whoever writes files.
    static const char* NameProblem(const char* name);
    // Why an entry of that many plain bytes cannot be read back, or null.
    static const char* SizeProblem(u64 size);

    FilePackStream();
    // Owners close first; a reader destroyed with its file or streams open releases them.
    ~FilePackStream() override;

    // False with a message when the file is missing, short or damaged, the key is empty
    // or wrong, or streams of the previous opening are still open.
    bool Open(const FilePath& path, const u8* key, i32 keyLength);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }

    // A stream over the entry named by path.path ('/' or '\' separators, case-sensitive);
    // null with a message when there is no such entry or it cannot be read.
    IIOStream* CreateStream(const FilePath& path, i32 mode) override;
    bool CloseStream(IIOStream* stream) override;
    IIOStream* OpenReadWrite(const FilePath&) override { return nullptr; }
    bool Delete(const FilePath&) override { return false; }
    bool Exists(const FilePath& path) override;
    bool Rename(const FilePath&, const FilePath&) override { return false; }

    // What went wrong last; empty after a success.
    const char* GetLastError() const { return m_error.c_str(); }
    u32 GetCompressionLevel() const { return m_compression.GetLevel(); }

    // The directory in file order, for tools: FirstEntry, then NextEntry until -1.
    i32 GetEntryCount() const { return m_entries.GetCount(); }
    i32 FirstEntry() const { return m_entries.GetHead(); }
    i32 NextEntry(i32 index) const { return m_entries.Next(index); }
    const PackEntry& GetEntry(i32 index) const { return m_entries[index]; }
    i32 GetOpenStreamCount() const { return m_openStreams.GetCount(); }

    // Proves one entry (an index of FirstEntry/NextEntry) whole: read, deciphered and inflated
    // to its size with zlib's check passing, as CreateStream would, but nothing is kept.
    // False with a message otherwise. Streams open over it are left alone.
    bool VerifyEntry(i32 index);

private:
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ResetEntries();
    // Why the header read into m_header cannot be a pack's, or null (the digest is proved later).
    const char* HeaderProblem() const;
    bool ReadDirectory(const char* packName, u32 entryCount, u32 fileSize);
    // Reads, deciphers and inflates the entry, into its data when keep is set.
    bool InflateEntry(PackEntry* entry, bool keep);
    PackEntry* FindEntry(const FilePath& path);

    Array<IIOStream*> m_openStreams;
    Array<u8> m_key;
    FileStream m_file;
    Array<u8> m_scratch;
    Array<u8> m_sink;  // where VerifyEntry's output goes round
    u8 m_header[HeaderSize];
    Array<u8> m_directory;
    PackCompression m_compression;
    LinkedList<PackEntry> m_entries;
    HashMap<const char*, PackEntry*> m_names;
    CipherState m_cipher;
    CString<char> m_error;
};
