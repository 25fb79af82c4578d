// Unicode decoders and the chunked stream decoder in front of the XML reader.
#include "Tessam/Unicode.h"

#include "Tessam/Stream.h"

#include <cstring>

// Decodes until the input or the output room runs out, or until a zero byte, which stops it
// unconsumed. Consumed counts input bytes, and produced counts output bytes, four per character.
// Lead bytes are classed by range only: any byte from 0xF0 up starts four bytes.
void DecodeUtf8(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced) {
    i32 i = 0;
    i32 o = 0;
    const i32 room = outBytes / 4;
    while (i < inBytes && o < room) {
        const u8 b = in[i];
        if (b == 0)
            break;
        if (b < 0x80) {
            out[o++] = b;
            ++i;
            continue;
        }
        if ((b & 0xC0) == 0x80) {  // continuation byte where a lead byte belongs
            out[o++] = 0;
            ++i;
            continue;
        }
        i32 follow;
        u32 c;
        if (b >= 0xF0) {
            c = b & 0x07;
            follow = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            follow = 2;
        } else {
            c = b & 0x1F;
            follow = 1;
        }
        // A sequence ended early still emits the bits gathered so far. One cut by the end of the
        // input emits nothing and leaves its lead byte unconsumed: for 'A', 0xE2, 0x82, consumed
        // is 1 and the two bytes wait for the next chunk.
        i32 j = i + 1;
        bool cut = false;
        for (i32 k = 0; k < follow; ++k, ++j) {
            if (j >= inBytes) {
                cut = true;  // the rest arrives with the next chunk
                break;
            }
            if ((in[j] & 0xC0) != 0x80)
                break;  // ends early; that byte is read again as a lead
            c = (c << 6) | (in[j] & 0x3F);
        }
        if (cut)
            break;
        out[o++] = static_cast<wchar_t>(c);
        i = j;
    }
    *consumed = i;
    *produced = o * 4;
}

// Reads one 16-bit unit in the given byte order: the little-endian bytes 3C 00 give 0x003C.
template <bool BigEndian>
static inline u32 Unit16(const u8* p) {
    return BigEndian ? (static_cast<u32>(p[0]) << 8) | p[1] : (static_cast<u32>(p[1]) << 8) | p[0];
}

// Surrogate pairs are joined into one character; a lone surrogate is passed on as it is.
template <bool BigEndian>
static void DecodeUtf16(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced) {
    i32 i = 0;
    i32 o = 0;
    const i32 room = outBytes / 4;
    while (inBytes - i >= 2 && o < room) {
        u32 c = Unit16<BigEndian>(in + i);
        // A high surrogate followed by anything but a low one is emitted alone, and the following
        // unit is read on its own.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (inBytes - i < 4)
                break;  // wait for the low half
            const u32 low = Unit16<BigEndian>(in + i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out[o++] = static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
                continue;
            }
        }
        out[o++] = static_cast<wchar_t>(c);
        i += 2;
    }
    *consumed = i;
    *produced = o * 4;
}

template <bool BigEndian>
static void DecodeUtf32(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced) {
    i32 i = 0;
    i32 o = 0;
    const i32 room = outBytes / 4;
    // Values are copied as they are; one to three trailing bytes stay unconsumed for the caller.
    while (inBytes - i >= 4 && o < room) {
        const u8* p = in + i;
        u32 c = BigEndian ? (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) |
                                (static_cast<u32>(p[2]) << 8) | p[3]
                          : (static_cast<u32>(p[3]) << 24) | (static_cast<u32>(p[2]) << 16) |
                                (static_cast<u32>(p[1]) << 8) | p[0];
        out[o++] = static_cast<wchar_t>(c);
        i += 4;
    }
    *consumed = i;
    *produced = o * 4;
}

void DecodeUtf16LE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced) {
    DecodeUtf16<false>(in, inBytes, out, outBytes, consumed, produced);
}
void DecodeUtf16BE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced) {
    DecodeUtf16<true>(in, inBytes, out, outBytes, consumed, produced);
}
void DecodeUtf32LE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced) {
    DecodeUtf32<false>(in, inBytes, out, outBytes, consumed, produced);
}
void DecodeUtf32BE(const u8* in, i32 inBytes, wchar_t* out, i32 outBytes, i32* consumed, i32* produced) {
    DecodeUtf32<true>(in, inBytes, out, outBytes, consumed, produced);
}

// An m_firstInvalid of -1 means no malformed UTF-8 has been seen yet.
UnicodeEncoder::UnicodeEncoder()
    : m_pStream(nullptr),
      m_encoding(ENCODING_UTF8),
      m_bigEndian(false),
      m_markLength(0),
      m_buffer(0),
      m_chunkSize(0),
      m_decoder(&DecodeUtf8),
      m_pending(0),
      m_bufferOffset(0),
      m_firstInvalid(-1) {}

UnicodeEncoder::~UnicodeEncoder() {}

// Returns the length of the longest prefix made of whole, well-formed sequences; a zero byte also
// ends it. A sequence cut by the end counts as bad: for 'A', 'B', 0xE2, 0x82 with bytes = 4, the
// result is 2.
i32 ValidUtf8Prefix(const u8* in, i32 bytes) {
    i32 i = 0;
    while (i < bytes) {
        const u8 b = in[i];
        if (b >= 0x01 && b < 0x80) {
            ++i;
            continue;
        }
        i32 follow;
        u8 low = 0x80, high = 0xBF;  // the allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            if (b == 0xE0)
                low = 0xA0;  // overlong
            else if (b == 0xED)
                high = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            if (b == 0xF0)
                low = 0x90;  // overlong
            else if (b == 0xF4)
                high = 0x8F;  // above U+10FFFF
        } else {
            return i;  // zero, stray continuation, C0/C1, F5 and above
        }
        // The sequence needs bytes i through i + follow, all of them before bytes.
        if (i + follow >= bytes)
            return i;
        if (in[i + 1] < low || in[i + 1] > high)
            return i;
        for (i32 k = 2; k <= follow; ++k)
            if ((in[i + k] & 0xC0) != 0x80)
                return i;
        i += follow + 1;
    }
    return i;
}

bool UnicodeEncoder::Open(IIOStream* stream, i32 chunkSize) {
    // All state is reset before the null check, so after a failed Open, Read returns 0.
    m_pStream = nullptr;
    m_pending = 0;
    m_bufferOffset = 0;
    m_firstInvalid = -1;
    m_encoding = ENCODING_UTF8;
    m_bigEndian = false;
    m_markLength = 0;
    m_decoder = &DecodeUtf8;
    if (!stream)
        return false;

    // Short reads are fine: only the bytes really read take part in finding the mark.
    u8 head[4] = {0, 0, 0, 0};
    i32 got = 0;
    while (got < 4) {
        u32 n = stream->Read(head + got, static_cast<u32>(4 - got));
        if (n == 0)
            break;
        got += static_cast<i32>(n);
    }
    if (got == 0)
        return false;

    struct Mark {
        u8 bytes[4];
        i32 match;   // bytes that must match
        i32 length;  // bytes that are a mark (skipped)
        i32 encoding;
        bool bigEndian;
        UnicodeDecoder decoder;
    };
    static const Mark kMarks[] = {
        {{0xFF, 0xFE, 0x00, 0x00}, 4, 4, ENCODING_UTF32, false, &DecodeUtf32LE},
        {{0x00, 0x00, 0xFE, 0xFF}, 4, 4, ENCODING_UTF32, true, &DecodeUtf32BE},
        {{0xEF, 0xBB, 0xBF, 0x00}, 3, 3, ENCODING_UTF8, false, &DecodeUtf8},
        {{0xFF, 0xFE, 0x00, 0x00}, 2, 2, ENCODING_UTF16, false, &DecodeUtf16LE},
        {{0xFE, 0xFF, 0x00, 0x00}, 2, 2, ENCODING_UTF16, true, &DecodeUtf16BE},
        // No mark: a document that starts with '<' tells its width.
        {{0x3C, 0x00, 0x00, 0x00}, 4, 0, ENCODING_UTF32, false, &DecodeUtf32LE},
        {{0x00, 0x00, 0x00, 0x3C}, 4, 0, ENCODING_UTF32, true, &DecodeUtf32BE},
        {{0x3C, 0x00, 0x00, 0x00}, 2, 0, ENCODING_UTF16, false, &DecodeUtf16LE},
        {{0x00, 0x3C, 0x00, 0x00}, 2, 0, ENCODING_UTF16, true, &DecodeUtf16BE},
    };
    for (const Mark& mark : kMarks) {
        // The first matching entry wins. Each four-byte entry comes before the two-byte one that
        // shares its first bytes, so the longer match is tried first. A head shorter than an
        // entry's match length skips that entry; with no match the stream stays UTF-8 with no
        // mark.
        if (got < mark.match || std::memcmp(head, mark.bytes, static_cast<size_t>(mark.match)) != 0)
            continue;
        m_encoding = mark.encoding;
        m_bigEndian = mark.bigEndian;
        m_markLength = mark.length;
        m_decoder = mark.decoder;
        break;
    }

    // Chunks are at least 16 bytes, so the four-byte head always fits and the room of chunk / 4 is
    // at least four characters before the maxChars cap.
    m_chunkSize = chunkSize < 16 ? 16 : chunkSize;
    m_buffer.Reserve(m_chunkSize);
    // The bytes read past the mark become the first pending bytes: no seek needed.
    m_pending = got - m_markLength;
    // m_bufferOffset is the stream position of buffer[0]; it places m_firstInvalid in the stream.
    m_bufferOffset = m_markLength;
    std::memcpy(m_buffer.GetMemory(), head + m_markLength, static_cast<size_t>(m_pending));
    m_pStream = stream;
    return true;
}

// Appends up to maxChars characters to out and returns how many. Each pass tops the buffer up
// after the pending bytes, decodes straight into out's storage, then moves the undecoded tail to
// the front for the next pass.
i32 UnicodeEncoder::Read(CString<wchar_t>& out, i32 maxChars) {
    if (!m_pStream || maxChars < 1)
        return 0;
    u8* buffer = m_buffer.GetMemory();
    i32 appended = 0;
    for (;;) {
        const u32 got = m_pStream->Read(buffer + m_pending, static_cast<u32>(m_chunkSize - m_pending));
        if (got == 0 && m_pending == 0)
            break;
        const i32 available = m_pending + static_cast<i32>(got);
        i32 offset = 0;
        bool progress = false;
        while (appended < maxChars && offset < available) {
            // Output room in characters, capped by what the caller still wants: a 64-byte chunk
            // with 10 more characters wanted gives 10.
            i32 room = m_chunkSize / 4;
            if (room > maxChars - appended)
                room = maxChars - appended;
            const i32 length = out.GetLength();
            out.Reserve(length + room + 1);
            i32 consumed = 0;
            i32 producedBytes = 0;
            m_decoder(buffer + offset, available - offset, out.GetBuffer() + length, room * 4, &consumed,
                      &producedBytes);
            out.SetLength(length + producedBytes / 4);
            appended += producedBytes / 4;
            // One byte is checked when nothing was consumed, so a zero byte is flagged, while a
            // cut sequence with a nonzero lead is not flagged as long as more bytes may come.
            // Example: buffer at stream offset 100, 10 bytes consumed, 6 good gives 106.
            if (m_encoding == ENCODING_UTF8 && m_firstInvalid < 0) {
                // What the decoder consumed holds only whole sequences, so it can be checked on
                // its own; a zero byte stops the decoder without consuming it.
                i32 checked = consumed > 0 ? consumed : 1;
                if (checked > available - offset)
                    checked = available - offset;
                const i32 good = ValidUtf8Prefix(buffer + offset, checked);
                if (good < checked && (consumed > 0 || buffer[offset] == 0))
                    m_firstInvalid = m_bufferOffset + offset + good;
            }
            offset += consumed;
            // Nothing consumed means a zero byte, or too few bytes left for the next character;
            // more input is needed.
            if (consumed == 0)
                break;
            progress = true;
        }
        m_pending = available - offset;
        m_bufferOffset += offset;
        if (m_pending > 0 && offset > 0)
            std::memmove(buffer, buffer + offset, static_cast<size_t>(m_pending));
        if (appended >= maxChars)
            break;
        // The read brought nothing new and no pass decoded anything: the pending bytes are dropped
        // and reading stops.
        if (got == 0 && !progress) {
            if (m_encoding == ENCODING_UTF8 && m_firstInvalid < 0 && m_pending > 0)
                m_firstInvalid = m_bufferOffset;  // an unfinished sequence (or a zero) at the end
            m_pending = 0;                        // undecodable leftovers at the end of the stream
            break;
        }
    }
    return appended;
}
