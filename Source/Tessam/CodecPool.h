// The registry of codecs. Codecs enter it when they are built (static initialisation) and
// leave it when they are destroyed; makers find a codec by type and file extension.
// The built-in codecs, in registration order: MaskCodec "Mask" (mask), RawCodec "Raw"
// (txt ttf fon abc xml otf pfb psg dat jpg gif png dds bin mask), GifCodec "Image" (gif),
// TgaCodec "Image" (tga), OggCodec "Sound" (ogg wav mp3).
#pragma once

#include "Tessam/Codec.h"
#include "Tessam/LinkedList.h"
#include "Tessam/Platform.h"

class CodecPool : public Singleton<CodecPool> {
public:
    CodecPool();
    ~CodecPool() override;

    // Appends the codec unless that pointer is already registered.
    void Register(ICodec* codec);
    // Removes the codec; one that is not registered is ignored.
    void Unregister(ICodec* codec);
    // The first registered codec of that type with that extension (both case-insensitive,
    // the extension without its dot), or null.
    ICodec* Find(const char* type, const char* extension);

    i32 GetCount();

private:
    LinkedList<ICodec*> m_codecs;
    CriticalSection m_cs;
};

// Makes sure the built-in codecs exist and are registered (they are built by static
// initialisers; calling this also keeps them from being dropped by the linker).
void RegisterBuiltInCodecs();
