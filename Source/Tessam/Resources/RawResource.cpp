// The "raw" resource (implementation).
#include "Tessam/Resources/RawResource.h"

#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Stream.h"

#include <cstdlib>

// A negative size is clamped to 0; with size 0 no buffer is allocated and m_pData stays null.
RawResource::RawResource(const char* name, i32 size)
    : IResource(name), m_pData(nullptr), m_size(size < 0 ? 0 : size) {
    if (m_size > 0) {
        m_pData = static_cast<u8*>(std::malloc(static_cast<size_t>(m_size)));
        if (!m_pData)
            TessamOutOfMemory(static_cast<size_t>(m_size));
    }
}

RawResource::~RawResource() {
    std::free(m_pData);
}

IResource* RawResourceMaker::Make(ResourceParams* params, IIOStream* stream) {
    if (!stream || !params)
        return nullptr;
    // The resource takes its name from the entry's name parameter.
    CString<char> name = params->GetNarrowValue(L"name");
    i32 size = stream->GetSize();
    // A size of 0 or below gives no resource, so a made RawResource always has a buffer.
    if (size <= 0)
        return nullptr;
    RawResource* raw = new RawResource(name.c_str(), size);
    // A short read would leave bytes nobody wrote: no resource rather than a damaged one.
    u32 got = stream->Read(raw->m_pData, static_cast<u32>(size));
    if (got != static_cast<u32>(size)) {
        // Deleting the resource also frees the partly filled buffer through the destructor.
        delete raw;
        return nullptr;
    }
    return raw;
}
