// A read-only stream over borrowed bytes.
#include "Game/State/ByteSpanStream.h"

#include <cstring>

// A null pointer or a size of zero or less gives an empty stream: Read returns 0 at once, and
// IsEOF is true from the start.
ByteSpanStream::ByteSpanStream(const u8* data, i32 size)
    : m_data(data), m_size(data != nullptr && size > 0 ? size : 0), m_position(0) {}

u32 ByteSpanStream::Read(void* buffer, u32 count) {
    if (buffer == nullptr || m_position >= m_size)
        return 0;
    u32 left = static_cast<u32>(m_size - m_position);
    // Copies the smaller of count and the bytes left. For example, size 10, position 7 and count 5
    // copy 3 bytes and leave the position at 10.
    u32 n = count < left ? count : left;
    std::memcpy(buffer, m_data + m_position, n);
    m_position += static_cast<i32>(n);
    return n;
}

i32 ByteSpanStream::Seek(i32 offset, i32 origin) {
    m_position = StreamSeekPosition(offset, origin, m_position, m_size, m_size);
    return m_position;
}
