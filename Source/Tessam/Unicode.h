// Unicode decoding: bytes of a stream to 32-bit wide characters.
//
// UnicodeEncoder picks a decoder from the byte-order mark at the start of the stream:
//   FF FE 00 00 UTF-32 LE, 00 00 FE FF UTF-32 BE, EF BB BF UTF-8, FF FE UTF-16 LE,
//   FE FF UTF-16 BE. Without a mark, a stream that starts with '<' written as UTF-16 or
//   UTF-32 (3C 00, 00 3C, 3C 00 00 00, 00 00 00 3C) is read as that; anything else as UTF-8.
// Depends on: streams, CString.
#pragma once

#include "Tessam/CString.h"
#include "Tessam/MemPool.h"
#include "Tessam/Types.h"

class IIOStream;

// A decoder turns bytes into characters until the input, the output room or (UTF-8) a zero
// byte ends it; it reports the bytes it consumed and the bytes of characters it produced.
// Bytes of an unfinished sequence at the end of the input are left unconsumed.
typedef void (*UnicodeDecoder)(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed,
                               i32* produced);

void DecodeUtf8(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced);
void DecodeUtf16LE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced);
void DecodeUtf16BE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced);
void DecodeUtf32LE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced);
void DecodeUtf32BE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced);

class UnicodeEncoder {
public:
    enum { ENCODING_UTF8 = 0, ENCODING_UTF16 = 1, ENCODING_UTF32 = 2 };

    UnicodeEncoder();
    ~UnicodeEncoder();

    // Reads the mark, seeks back to just after it and prepares a buffer of chunkSize bytes.
    // False (and every Read returns 0) when the stream yields no bytes at all.
    bool Open(IIOStream* stream, i32 chunkSize);

    // Appends up to maxChars decoded characters to out; returns how many it appended.
    i32 Read(CString<wchar_t>& out, i32 maxChars);

    i32 GetEncoding() const { return m_encoding; }
    bool IsBigEndian() const { return m_bigEndian; }
    i32 GetMarkLength() const { return m_markLength; }
    // The buffer's size in bytes, as Open made it.
    i32 GetChunkSize() const { return m_chunkSize; }
    // UTF-8 only: the stream offset of the first byte that is not well-formed UTF-8 (a stray
    // continuation byte, a cut or overlong sequence, a surrogate, a zero byte, an unfinished
    // sequence at the end), or -1 while every byte read so far was good. The decoders keep
    // their forgiving output; callers that must not lose text check this.
    i64 GetFirstInvalidByte() const { return m_firstInvalid; }

    UnicodeEncoder(const UnicodeEncoder&) = delete;
    UnicodeEncoder& operator=(const UnicodeEncoder&) = delete;

private:
    IIOStream* m_pStream;  // not owned
    i32 m_encoding;
    bool m_bigEndian;
    i32 m_markLength;
    MemPodPool<u8> m_buffer;
    i32 m_chunkSize;
    UnicodeDecoder m_decoder;
    i32 m_pending;       // undecoded bytes kept at the buffer's start
    i64 m_bufferOffset;  // stream offset of the buffer's first byte
    i64 m_firstInvalid;
};

// The length of the longest prefix of the bytes that is well-formed UTF-8 (no zero bytes).
i32 ValidUtf8Prefix(const u8* in, i32 bytes);
