// ShareView: the replay of the skater's recorded frames as an interface. The summary's share
// seeks it back through the last seconds of the round and draws each pose into the GIF; the
// in-round screen implements it over its own backdrop, crowds and skater.
#pragma once

#include "Tessam/Geometry.h"

class Renderer;

class ShareView {
public:
    // Selects the recorded frame t seconds before the last recorded one; moving forward in
    // recorded time advances the backdrop and the front crowd by the same amount.
    virtual void Seek(f32 t) = 0;
    // Draws the selected frame's scene (no head-up display) with the caller's view transform.
    virtual void DrawFrame(Renderer* r) = 0;
    // The skater's position in the selected frame.
    virtual void GetPosition(Vector<float, 3>& out) = 0;

protected:
    ~ShareView() {}
};
