// What the resource loader needs from the graphics side, without linking it: the graphics
// module registers one of these with ResourceLoader::SetGraphicsHook when its device and
// canvas exist, and clears it (null) before they go away.
#pragma once

class IResource;

class IResourceGraphicsHook {
public:
    virtual ~IResourceGraphicsHook() {}
    // On a loading thread, around a whole threaded task: make the loading GL context current,
    // then flush and release it so the main context can use what was made.
    virtual void BeginThreadContext() = 0;
    virtual void EndThreadContext() = 0;
    // Before the loader deletes any resource, texture or not: drop it from every texture unit.
    virtual void ForgetResource(IResource* resource) = 0;
};
