// The packed resource file (implementation).
#include "Tessam/FilePack.h"

#include "Tessam/ByteOrder.h"
#include "Tessam/PackKey.h"
#include "Tessam/Platform.h"
#include "Tessam/SHA1.h"

#include <zlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

// zlib cannot inflate one byte into more than about 1032; a larger claimed size is a
// damaged or hostile directory, refused before anything is allocated for it.
static const u64 kMaxInflateRatio = 1032;

// The noun that goes with a count in a message: "1 byte", "2 bytes".
static const char* Noun(u64 count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

// Returns why a name cannot be an entry name, or null when it can. Both separators count, and each
// part between them must be non-empty and neither "." nor "..". So "a/../b" gives the ".." reason,
// "a//b" and "a/" give an empty part, and "..." passes.
const char* FilePackStream::NameProblem(const char* name) {
    if (name == nullptr || name[0] == 0)
        return "empty name";
    if (name[0] == '\\' || name[0] == '/')
        return "absolute path";
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p != 0 && *p != '\\' && *p != '/')
            continue;
        size_t length = (size_t)(p - part);
        if (length == 0)
            return "empty part between separators";
        if (part[0] == '.' && (length == 1 || (length == 2 && part[1] == '.')))
            return length == 1 ? "a \".\" part" : "a \"..\" part";
        if (*p == 0)
            return nullptr;
        part = p + 1;
    }
}

// Returns null when an entry of that many inflated bytes can be held, that is, when size is at
// most MaxEntrySize.
const char* FilePackStream::SizeProblem(u64 size) {
    return size > MaxEntrySize ? "2 GiB or more" : nullptr;
}

// Inflates in into out with one zlib call and returns zlib's result code. The length zlib reports
// goes to outLength when that is given, whatever the result.
i32 PackCompression::Decompress(const u8* in, u32 inLength, u8* out, u32 outCapacity, u32* outLength) const {
    uLongf length = outCapacity;
    int result = uncompress(out, &length, in, inLength);
    if (outLength)
        *outLength = (u32)length;
    return result;
}

// The stream reads the entry's inflated data in place; FilePackStream keeps that data while the
// entry's refCount is above zero.
ReadPackStream::ReadPackStream(PackEntry* entry) : m_pEntry(entry), m_path(entry->name), m_position(0) {}

// At or past the end, or when asked for nothing, this returns 0. Otherwise it copies what is left
// up to count: size 10, position 8 and count 5 copy 2 bytes and leave the position at 10.
u32 ReadPackStream::Read(void* buffer, u32 count) {
    u32 size = m_pEntry->size;
    if ((u32)m_position >= size || count == 0)
        return 0;
    u32 available = size - (u32)m_position;
    u32 n = count < available ? count : available;
    memcpy(buffer, m_pEntry->data.GetData() + m_position, n);
    m_position += (i32)n;
    return n;
}

i32 ReadPackStream::Seek(i32 offset, i32 origin) {
    // The new position comes from StreamSeekPosition with the entry's size as both limits, and it
    // is also returned.
    m_position = StreamSeekPosition(offset, origin, m_position, m_pEntry->size, m_pEntry->size);
    return m_position;
}

FilePackStream::FilePackStream() : m_names(DirectoryBuckets) {
    memset(m_header, 0, sizeof(m_header));
    m_cipher.i = 0;
    m_cipher.j = 0;
    for (u32 k = 0; k < 256; ++k)
        m_cipher.S[k] = k;
}

FilePackStream::~FilePackStream() {
    // Streams still open are deleted without touching the entries' refCounts, since the entries
    // are destroyed with the pack.
    for (i32 n = 0; n < m_openStreams.GetCount(); ++n)
        delete m_openStreams[n];
    m_openStreams.Clear();
    Close();
}

// Keeps the formatted message in m_error, logs it and returns false, so callers can return
// Fail(...).
bool FilePackStream::Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    m_error.FormatV(format, args);
    va_end(args);
    DebugPrint("PACK: %s\n", m_error.c_str());
    return false;
}

void FilePackStream::Close() {
    if (m_file.IsOpen())
        m_file.CloseStream(nullptr);
}

// Entry names point into m_directory and m_names points at m_entries, so the three are emptied
// together.
void FilePackStream::ResetEntries() {
    m_entries.RemoveAll();
    m_names.RemoveAll();
    m_directory.Clear();
}

bool FilePackStream::Open(const FilePath& path, const u8* key, i32 keyLength) {
    m_error.Clear();
    // Open streams point into the entries that a new opening would free.
    if (m_openStreams.GetCount() > 0)
        return Fail("%s: %d streams of the last opening are still open", path.path.c_str(),
                    m_openStreams.GetCount());

    // Copied through a local: key may point into m_key itself.
    Array<u8> copy;
    // The copy stays empty when no key is given, and the check below refuses that.
    if (key != nullptr && keyLength > 0) {
        copy.Reserve(keyLength);
        for (i32 n = 0; n < keyLength; ++n)
            copy.Add(key[n]);
    }
    m_key = copy;
    // The previous pack is closed and forgotten before any check, so a failed Open leaves no pack
    // open.
    Close();
    ResetEntries();
    if (m_key.IsEmpty())
        return Fail("%s: no key", path.path.c_str());

    if (m_file.CreateStream(path, StreamModeRead) == nullptr)
        return Fail("%s: cannot open (%s)", path.path.c_str(), strerror(errno));

    bool ok = false;
    i32 fileSize = m_file.GetSize();
    if (fileSize < (i32)HeaderSize || m_file.Read(m_header, HeaderSize) != HeaderSize) {
        Fail("%s: shorter than a pack header", path.path.c_str());
    } else if (const char* problem = HeaderProblem()) {
        Fail("%s: %s (damaged pack)", path.path.c_str(), problem);
    } else {
        u32 entryCount = ReadLE32(m_header + HeaderEntryCount);
        u32 directoryLength = ReadLE32(m_header + HeaderDirectoryLength);
        m_compression.SetLevel(ReadLE32(m_header + HeaderLevel));
        // fileSize is at least HeaderSize here, so the subtraction cannot wrap; the directory must
        // fit between the header and the end of the file.
        if (directoryLength > (u32)fileSize - HeaderSize) {
            Fail("%s: directory runs past the end of the file", path.path.c_str());
        } else {
            m_directory.SetCount((i32)directoryLength);
            if (directoryLength > 0 &&
                m_file.Read(m_directory.GetData(), directoryLength) != directoryLength) {
                Fail("%s: directory is truncated", path.path.c_str());
            } else {
                // The directory is deciphered in place with its own discard value. The SHA-1 of
                // the deciphered bytes must equal the header's digest, so a wrong key shows up
                // here rather than as garbage entries.
                CipherKeySchedule(&m_cipher, m_key.GetData(), m_key.GetCount(), PackKey::kDirectoryDiscard);
                CipherXorKeystream(&m_cipher, m_directory.GetData(), directoryLength);
                SHA1 sha;
                sha.Reset();
                sha.Update(m_directory.GetData(), directoryLength);
                sha.Final();
                u8 digest[SHA1::DigestSize];
                sha.GetDigestBytes(digest);
                if (memcmp(digest, m_header + HeaderDigest, SHA1::DigestSize) != 0)
                    Fail("%s: directory digest differs (wrong key or damaged pack)", path.path.c_str());
                else
                    ok = ReadDirectory(path.path.c_str(), entryCount, (u32)fileSize);
            }
        }
    }
    if (!ok) {
        ResetEntries();
        Close();
        return false;
    }
    return true;
}

// Returns why the header is refused, or null. The signature must match, the reserved bytes and
// words must be zero, and the compression level must be at most MaxLevel.
const char* FilePackStream::HeaderProblem() const {
    if (memcmp(m_header + HeaderSignature, kSignature, SignatureSize) != 0)
        return "the header's signature is not a pack's";
    for (u32 at = HeaderReserved; at < HeaderDigest; ++at)
        if (m_header[at] != 0)
            return "the header's reserved bytes are not zero";
    if (ReadLE32(m_header + HeaderReservedWord) != 0 || ReadLE32(m_header + HeaderLastWord) != 0)
        return "the header's reserved words are not zero";
    if (ReadLE32(m_header + HeaderLevel) > MaxLevel)
        return "the header's compression level is past 9";
    return nullptr;
}

// Parses each entry as a little-endian 32-bit name length, then the name with its zero, then
// offset, inflated size and stored size; EntryFixedSize covers the length and those three fields.
// On any fault it returns false, and Open resets the entries already added.
bool FilePackStream::ReadDirectory(const char* packName, u32 entryCount, u32 fileSize) {
    const u8* directory = m_directory.GetData();
    u32 length = (u32)m_directory.GetCount();
    if (entryCount > MaxEntries)
        return Fail("%s: directory claims %u entries, more than a pack holds (%u)", packName, entryCount,
                    (u32)MaxEntries);
    // Each entry needs at least its fixed fields and a one-byte name, so a count that the length
    // cannot hold is refused before the loop. The product is taken in u64.
    if ((u64)entryCount * (EntryFixedSize + 1) > length)
        return Fail("%s: directory claims %u %s in %u %s", packName, entryCount,
                    Noun(entryCount, "entry", "entries"), length, Noun(length, "byte", "bytes"));

    u32 at = 0;
    // This grows to the furthest end of any entry's data, and it must end exactly at the end of
    // the file.
    u32 dataEnd = HeaderSize + length;  // where the last entry's data ends
    for (u32 n = 0; n < entryCount; ++n) {
        if (length - at < EntryFixedSize)
            return Fail("%s: entry %u: directory is truncated", packName, n);
        u32 nameLength = ReadLE32(directory + at);
        // nameLength counts the terminator, so it is at least 1, and it must leave room for the
        // three fields after it.
        if (nameLength < 1 || nameLength > length - at - EntryFixedSize)
            return Fail("%s: entry %u: name length %u runs past the directory", packName, n, nameLength);
        const char* name = (const char*)directory + at + 4;
        // The only zero must be the last byte, so the name is a C string of nameLength - 1
        // characters that points into m_directory.
        if (name[nameLength - 1] != 0 || memchr(name, 0, nameLength - 1) != nullptr)
            return Fail("%s: entry %u: name is not one zero-terminated string", packName, n);
        const u8* fields = directory + at + 4 + nameLength;
        PackEntry entry;
        entry.nameLength = nameLength;
        entry.name = name;
        entry.offset = ReadLE32(fields);
        entry.size = ReadLE32(fields + 4);
        entry.storedSize = ReadLE32(fields + 8);
        entry.refCount = 0;
        // The sum is checked in u64 so it cannot wrap; once it fits in fileSize, the u32 sums
        // below cannot wrap either.
        if (entry.storedSize == 0 || (u64)entry.offset + entry.storedSize > fileSize)
            return Fail("%s: data lies outside the file", name);
        if (entry.offset < HeaderSize + length)
            return Fail("%s: %s: data lies in the header or the directory (damaged pack)", packName, name);
        if (entry.offset + entry.storedSize > dataEnd)
            dataEnd = entry.offset + entry.storedSize;
        // Bounds the size zlib could produce: 10 stored bytes allow at most 10 * 1032 + 1024 =
        // 11344.
        if ((u64)entry.size > (u64)entry.storedSize * kMaxInflateRatio + 1024 ||
            SizeProblem(entry.size) != nullptr)
            return Fail("%s: size %u cannot come from %u stored %s", name, entry.size, entry.storedSize,
                        Noun(entry.storedSize, "byte", "bytes"));
        i32 index = m_entries.AddTail(entry);
        m_names.Insert(name, &m_entries[index]);
        at += EntryFixedSize + nameLength;
    }
    // The count in the header is proved by the directory's length: nothing may be left over.
    if (at != length)
        return Fail("%s: directory holds %u %s past its %u %s", packName, length - at,
                    Noun(length - at, "byte", "bytes"), entryCount, Noun(entryCount, "entry", "entries"));
    // What follows the last entry is no entry's: a pack ends with its last entry.
    if (dataEnd != fileSize)
        return Fail("%s: %u %s past the last entry's data (damaged pack)", packName, fileSize - dataEnd,
                    Noun(fileSize - dataEnd, "byte", "bytes"));
    return true;
}

// Turns '/' into '\\' before the lookup, so "gfx/a.tga" finds an entry named "gfx\a.tga". It
// returns null when no entry matches.
PackEntry* FilePackStream::FindEntry(const FilePath& path) {
    CString<char> name(path.path);
    char* p = name.GetBuffer();
    for (i32 k = 0; k < name.GetLength(); ++k)
        if (p[k] == '/')
            p[k] = '\\';
    i32 handle = m_names.Find(name.c_str());
    return handle == -1 ? nullptr : m_names.Get(handle);
}

bool FilePackStream::Exists(const FilePath& path) {
    return FindEntry(path) != nullptr;
}

// Feeds one deciphered piece to zlib. Without a destination of its own (sink set) the output
// runs round the sink, and only its length is kept.
static int InflatePiece(z_stream& zs, u8* in, u32 length, u8* sink, u32 sinkSize) {
    // Feeds the whole piece in. With a sink, the output space is renewed whenever it fills; with
    // the entry's own buffer, avail_out is left as InflateEntry set it.
    zs.next_in = in;
    zs.avail_in = length;
    for (;;) {
        if (sink != nullptr && zs.avail_out == 0) {
            zs.next_out = sink;
            zs.avail_out = sinkSize;
        }
        int result = inflate(&zs, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && zs.avail_in == 0)
            return Z_OK;  // wants more input
        // A full destination may hold back output: zlib is asked again.
        if (result != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0))
            return result;
    }
}

bool FilePackStream::InflateEntry(PackEntry* entry, bool keep) {
    if (m_file.Seek((i32)entry->offset, StreamOriginStart) != (i32)entry->offset)
        return Fail("%s: cannot seek to its data", entry->name);
    // The cipher is re-keyed for each entry with a discard taken from its stored size, so entries
    // decipher the same in any order.
    CipherKeySchedule(&m_cipher, m_key.GetData(), m_key.GetCount(), PackKey::EntryDiscard(entry->storedSize));

    // A piece at a time: the scratch buffer stays small, and each piece is still in the
    // cache when zlib takes it.
    u32 chunk = entry->storedSize < ScratchSize ? entry->storedSize : (u32)ScratchSize;
    if ((u32)m_scratch.GetCount() < chunk) {
        m_scratch.Clear();
        m_scratch.SetCount((i32)chunk);
    }
    u8* sink = nullptr;
    // Without keep, the output lands in m_sink and only its count matters; with keep, it goes into
    // entry->data, sized to the inflated size.
    if (!keep) {
        if (m_sink.GetCount() < ScratchSize)
            m_sink.SetCount(ScratchSize);
        sink = m_sink.GetData();
    } else {
        entry->data.Clear();
        entry->data.SetCount((i32)entry->size);
    }
    z_stream zs;
    memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK)
        return Fail("%s: zlib cannot start", entry->name);
    // A zero-size entry still gives zlib a one-byte destination, and a stream that writes into it
    // fails the size test below.
    u8 spare = 0;
    if (keep) {
        zs.next_out = entry->size ? entry->data.GetData() : &spare;
        zs.avail_out = entry->size ? entry->size : 1;
    }

    int result = Z_OK;
    const char* problem = nullptr;
    u32 left = entry->storedSize;
    // The loop stops on a zlib error or stream end, on a short read, or once the output passes the
    // entry's size.
    while (left > 0 && result == Z_OK && zs.total_out <= entry->size) {
        u32 n = left < chunk ? left : chunk;
        if (m_file.Read(m_scratch.GetData(), n) != n) {
            problem = "data is truncated";
            break;
        }
        CipherXorKeystream(&m_cipher, m_scratch.GetData(), n);
        left -= n;
        result = InflatePiece(zs, m_scratch.GetData(), n, sink, ScratchSize);
    }

    // Success needs both the end of the stream and exactly entry->size bytes out.
    bool ended = result == Z_STREAM_END;
    bool whole = zs.total_out == entry->size;
    inflateEnd(&zs);
    if (problem == nullptr && (!ended || !whole))
        problem = "data does not inflate to its size";
    if (problem != nullptr) {
        // A kept buffer is freed on failure, so no stream reads a half-inflated entry.
        if (keep)
            entry->data.Clear();
        return Fail("%s: %s (%u %s, zlib %d)", entry->name, problem, entry->size,
                    Noun(entry->size, "byte", "bytes"), result);
    }
    return true;
}

// Inflates entry index through the sink to prove that its data deciphers and inflates to its size,
// without keeping the data.
bool FilePackStream::VerifyEntry(i32 index) {
    m_error.Clear();
    if (!m_file.IsOpen())
        return Fail("the pack is not open");
    return InflateEntry(&m_entries[index], false);
}

IIOStream* FilePackStream::CreateStream(const FilePath& path, i32) {
    m_error.Clear();
    PackEntry* entry = FindEntry(path);
    if (entry == nullptr) {
        Fail("%s: no such entry", path.path.c_str());
        return nullptr;
    }
    // Only the first open stream inflates the entry; later ones share its data, and refCount
    // counts them.
    if (entry->refCount == 0 && !InflateEntry(entry, true))
        return nullptr;
    entry->refCount++;
    ReadPackStream* stream = new ReadPackStream(entry);
    m_openStreams.Add(stream);
    return stream;
}

bool FilePackStream::CloseStream(IIOStream* stream) {
    i32 index = stream ? m_openStreams.Find(stream) : -1;
    if (index < 0)
        return false;
    PackEntry* entry = static_cast<ReadPackStream*>(stream)->GetEntry();
    // The last close frees the inflated data, so the next CreateStream inflates the entry again.
    if (--entry->refCount <= 0) {
        entry->refCount = 0;
        entry->data.Clear();
    }
    delete stream;
    m_openStreams.RemoveAt(index);
    return true;
}
