// The codec registry and the built-in codecs. The codec objects are defined here, next to
// Find, so that any program that looks a codec up also links (and so builds) all of them.
#include "Tessam/CodecPool.h"

#include "Tessam/CodecGIF.h"
#include "Tessam/CodecTGA.h"

#include <strings.h>

CodecPool::CodecPool() {}

CodecPool::~CodecPool() {}

void CodecPool::Register(ICodec* codec) {
    if (!codec)
        return;
    ScopedLock lock(m_cs);
    if (m_codecs.Find(codec) == -1)
        m_codecs.AddTail(codec);
}

void CodecPool::Unregister(ICodec* codec) {
    ScopedLock lock(m_cs);
    i32 i = m_codecs.Find(codec);
    if (i != -1)
        m_codecs.Remove(i);
}

ICodec* CodecPool::Find(const char* type, const char* extension) {
    if (!type || !extension)
        return nullptr;
    ScopedLock lock(m_cs);
    for (i32 i = m_codecs.GetHead(); i != -1; i = m_codecs.Next(i)) {
        ICodec* codec = m_codecs[i];
        if (codec->GetType() && strcasecmp(codec->GetType(), type) == 0 && codec->HasExtension(extension))
            return codec;
    }
    return nullptr;
}

i32 CodecPool::GetCount() {
    ScopedLock lock(m_cs);
    return m_codecs.GetCount();
}

// Registration order is the order of definition.
static MaskCodec s_maskCodec;
static RawCodec s_rawCodec;
static GifCodec s_gifCodec;
static TgaCodec s_tgaCodec;
static OggCodec s_oggCodec;

void RegisterBuiltInCodecs() {
    CodecPool* pool = CodecPool::Instance();
    pool->Register(&s_maskCodec);
    pool->Register(&s_rawCodec);
    pool->Register(&s_gifCodec);
    pool->Register(&s_tgaCodec);
    pool->Register(&s_oggCodec);
}
