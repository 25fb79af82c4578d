// The "raw" resource: a file's whole content as bytes (scripts, settings, font data).
// Depends on: the resource model, streams.
#pragma once

#include "Tessam/Resources/Resource.h"

class RawResource : public IResource {
public:
    // A buffer of size bytes (none when size is 0), content left to the maker.
    RawResource(const char* name, i32 size);
    ~RawResource() override;

    u8* GetData() const { return m_pData; }
    i32 GetSize() const { return m_size; }

    // Read directly by the settings and font readers.
    u8* m_pData;
    i32 m_size;
};

class RawResourceMaker : public IResourceMaker {
public:
    // Null without a stream, for an empty file, or when the file could not be read whole.
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
};
