// The U-shaped ramp of the round: the global record gRamp (lips, bottom centre and the segment
// chain that approximates the U) and the swept contact queries that keep the skater and its
// loose board on the surface. Pure arithmetic: nothing here draws.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/Vector.h"

// One straight piece of the ramp surface. A new element is all zeros.
struct RampSegment {
    Vector3 a;        // start point
    Vector3 b;        // end point
    Vector3 motionA;  // displacement of a during the current step (0 for the ramp)
    Vector3 motionB;  // displacement of b during the current step (0 for the ramp)
    Vector3 normal;   // dir turned a quarter turn about z; points into the U
    Vector3 dir;      // (b - a) / length
    f32 length = 0.0f;
};

struct RampRecord {
    ArrayFixed<RampSegment> segments;  // 68 after BuildRamp
    Vector3 leftLip;                   // (-250, topY, 0): the skater's start point
    Vector3 rightLip;                  // (250, topY, 0)
    Vector3 bottom;                    // (0, bottomY, 0)
};

extern RampRecord gRamp;

// Radius of the skater and of its loose board as bodies on the ramp, in world units.
constexpr f32 kRampBodyRadius = 4.0f;
constexpr i32 kRampPathPoints = 69;
constexpr i32 kRampSegmentCount = kRampPathPoints - 1;

// Fills gRamp from the visible screen rectangle of the current view (GetVisibleScreenRect).
void BuildRamp();
// Fills gRamp for a visible screen whose bottom edge lies at world y screenBottomY.
void BuildRamp(f32 screenBottomY);

// Fills one segment's dir, length and normal from its end points.
void SetRampSegmentFrame(RampSegment& segment);

// Swept test of a sphere of the given radius that starts at p and moves by dir x len against
// the one-sided segment. Returns -1 no contact, 0 resting contact while not approaching, 1 an
// approaching contact or a hit within the move, 2 touching an end point while moving away.
// t is the fraction of the move at the contact, u the parameter along the segment (0 at a,
// 1 at b), push the displacement that takes the sphere out of the surface.
i32 IntersectRampSegment(const Vector3& p, const Vector3& dir, f32 len, f32 radius,
                         const RampSegment& segment, f32& t, f32& u, Vector3& push);

// Sweeps a body from prevPos to pos against every segment, picks one contact, pushes the body
// out and removes the velocity along the (blended) surface normal. Returns 1 when a contact
// was chosen (pos, vel and normal written), 0 otherwise (nothing written).
i32 QueryRampPath(const ArrayFixed<RampSegment>& segments, const Vector3 prevPos, Vector3& pos, Vector3& vel,
                  Vector3& normal);
