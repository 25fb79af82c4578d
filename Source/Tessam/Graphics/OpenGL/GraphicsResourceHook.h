// What the resource loader needs from graphics: the loader context around a
// threaded task, and dropping a resource from the texture units before it is
// deleted. GraphicsGL::Initialize registers it; ~GraphicsGL clears it.
#pragma once

#include "Tessam/Resources/ResourceGraphicsHook.h"

class GraphicsResourceHook : public IResourceGraphicsHook {
public:
    void BeginThreadContext() override;
    void EndThreadContext() override;
    void ForgetResource(IResource* resource) override;

    static GraphicsResourceHook* Get();
};
