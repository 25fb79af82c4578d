// The ramp record gRamp, its fill from the visible screen, and the swept-sphere contact
// queries against its segment chain.
#include "Game/Sim/Ramp.h"

#include "Game/State/Globals.h"
#include "Tessam/Path.h"

#include <cmath>

RampRecord gRamp;

namespace {

constexpr f32 kPi = 3.14159265358979323846f;
// Below this squared length a vector is too short to normalise: it is kept raw.
constexpr f32 kTinySquared = 2.220446e-16f;
constexpr f32 kEpsilon = 1.1920929e-7f;
constexpr f64 kTinyRoot = 2.220446049250313e-16;
// Wall pieces reaching this far above each lip catch a body in the air over the lip.
constexpr f32 kWallAboveLip = 1024.0f;
constexpr f32 kHalfWidth = 250.0f;
constexpr i32 kQuarterCirclePoints = 32;
// Contact push spread over one fixed tick of 0.0125 s.
constexpr f32 kPushToVelocity = 80.0f;

// Unit vector and length of v; a vector too short to normalise stays raw and its "length" is
// its squared length.
void SplitDirection(const Vector3& v, Vector3& dir, f32& len) {
    f32 sq = v.Dot(v);
    if (sq >= kTinySquared) {
        len = std::sqrt(sq);
        dir = v * (1.0f / len);
    } else {
        dir = v;
        len = sq;
    }
}

f64 DotDouble(const Vector3& a, const Vector3& b) {
    return static_cast<f64>(a.x) * b.x + static_cast<f64>(a.y) * b.y + static_cast<f64>(a.z) * b.z;
}

// Parameter along the segment of a point.
f32 SegmentParameter(const RampSegment& s, const Vector3& c) {
    return (c - s.a).Dot(s.dir) / s.length;
}

}  // namespace

void SetRampSegmentFrame(RampSegment& segment) {
    SplitDirection(segment.b - segment.a, segment.dir, segment.length);
    // A quarter turn about z in single precision (the cosine of the float pi/2 is not 0).
    f32 c = std::cos(kPi / 2.0f);
    f32 s = std::sin(kPi / 2.0f);
    const Vector3& d = segment.dir;
    segment.normal = Vector3(d.x * c - d.y * s, d.x * s + d.y * c, d.z);
}

void BuildRamp(f32 screenBottomY) {
    f32 topY = screenBottomY - 370.0f + 8.0f;
    f32 bottomY = screenBottomY - 224.0f + 48.0f;
    gRamp.leftLip = Vector3(-kHalfWidth, topY, 0.0f);
    gRamp.rightLip = Vector3(kHalfWidth, topY, 0.0f);
    gRamp.bottom = Vector3(0.0f, bottomY, 0.0f);

    // The two quarter circles start 28 units below the lips.
    f32 centreY = topY + 28.0f;
    f32 radius = bottomY - centreY;
    Path path;
    path.AddPoint(-kHalfWidth, topY - kWallAboveLip, 0.0f);
    path.AddPoint(gRamp.leftLip);
    for (i32 i = 0; i < kQuarterCirclePoints; ++i) {
        f32 a = static_cast<f32>(i) * (kPi / 2.0f) / static_cast<f32>(kQuarterCirclePoints - 1);
        path.AddPoint(-kHalfWidth + radius - radius * std::cos(a), centreY + radius * std::sin(a), 0.0f);
    }
    path.AddPoint(gRamp.bottom);
    for (i32 i = 0; i < kQuarterCirclePoints; ++i) {
        f32 a = static_cast<f32>(i) * (kPi / 2.0f) / static_cast<f32>(kQuarterCirclePoints - 1);
        path.AddPoint(kHalfWidth - radius + radius * std::sin(a), centreY + radius * std::cos(a), 0.0f);
    }
    path.AddPoint(gRamp.rightLip);
    path.AddPoint(kHalfWidth, topY - kWallAboveLip, 0.0f);

    // Segments run from the right wall's top to the left wall's top, so every normal points into
    // the U. The storage stays allocated between fills.
    gRamp.segments.RemoveAll();
    for (i32 n = path.GetCount(); n >= 2; --n) {
        RampSegment& s = gRamp.segments.AddDefault();
        s.a = path.GetPoint(n - 1);
        s.b = path.GetPoint(n - 2);
        SetRampSegmentFrame(s);
    }
}

void BuildRamp() {
    Vector3 visibleMin, visibleMax;
    GetVisibleScreenRect(gViewTransform, visibleMin, visibleMax);
    BuildRamp(visibleMax.y);
}

i32 IntersectRampSegment(const Vector3& p, const Vector3& dir, f32 len, f32 radius,
                         const RampSegment& segment, f32& t, f32& u, Vector3& push) {
    // The motion relative to the (possibly moving) segment.
    Vector3 m = dir * len - (segment.motionA + segment.motionB) * 0.5f;
    const Vector3& n = segment.normal;
    t = 100.0f;
    u = 100.0f;
    push = Vector3();

    f64 mn = DotDouble(m, n);
    bool approaching = !(mn > -static_cast<f64>(kEpsilon));
    f32 d = (p - segment.a).Dot(n);
    if (d < 0.0f)
        return -1;  // behind the surface

    if (d <= radius) {
        u = SegmentParameter(segment, p);
        if (u >= 0.0f && u <= 1.0f) {
            t = 0.0f;
            push = n * (radius - d);
            return approaching ? 1 : 0;
        }
        Vector3 e = p - (u > 1.0f ? segment.b : segment.a);
        f32 dist;
        SplitDirection(e, e, dist);
        if (dist <= radius) {
            t = 0.0f;
            if (m.Dot(e) >= -0.0001f)
                return 2;  // moving away from the end point
            push = e * (radius - dist);
            return approaching ? 1 : 0;
        }
    }

    if (!approaching)
        return -1;

    // The fraction of the move at which the sphere reaches the segment's line.
    t = static_cast<f32>(static_cast<f64>(radius - d) / mn);
    if (t > 1.0f)
        return -1;
    u = SegmentParameter(segment, p + dir * (t * len));
    if (t >= 0.0f && u >= 0.0f && u <= 1.0f)
        return 1;

    // The end points: which ones lie ahead within a radius of the line of motion.
    Vector3 mu;
    f32 mLen;
    SplitDirection(m, mu, mLen);
    const Vector3* ends[2] = {&segment.a, &segment.b};
    const Vector3* end = nullptr;
    f32 bestAhead = 0.0f;
    for (const Vector3* e : ends) {
        f32 ahead = mu.Dot(*e - p);
        f32 off = mu.y * (e->x - p.x) - mu.x * (e->y - p.y);
        if (ahead >= 0.0f && std::fabs(off) <= radius && (!end || ahead < bestAhead)) {
            end = e;
            bestAhead = ahead;
        }
    }
    if (!end)
        return -1;

    // |p - E + m t|^2 = radius^2
    Vector3 pe = p - *end;
    f32 qa = m.Dot(m);
    f32 qb = 2.0f * m.Dot(pe);
    f32 qc = pe.Dot(pe) - radius * radius;
    if (qa > -kEpsilon && qa < kEpsilon) {
        if (qb > -kEpsilon && qb < kEpsilon)
            return -1;
        t = -qc / qb;
    } else {
        f64 disc = static_cast<f64>(qb) * qb - 4.0 * static_cast<f64>(qa) * qc;
        if (disc < 0.0)
            return -1;
        f64 s = std::sqrt(disc);
        f64 twoA = 2.0 * static_cast<f64>(qa);
        if (s > -kTinyRoot && s < kTinyRoot) {
            t = static_cast<f32>(-static_cast<f64>(qb) / twoA);
        } else {
            f64 t0 = (-static_cast<f64>(qb) - s) / twoA;
            f64 t1 = (-static_cast<f64>(qb) + s) / twoA;
            t = static_cast<f32>(t0 < t1 ? t0 : t1);
        }
    }
    if (t < 0.0f)
        return -1;
    u = SegmentParameter(segment, p + dir * (t * len));
    return 1;
}

i32 QueryRampPath(const ArrayFixed<RampSegment>& segments, const Vector3 prevPos, Vector3& pos, Vector3& vel,
                  Vector3& normal) {
    Vector3 dir;
    f32 len;
    SplitDirection(pos - prevPos, dir, len);
    i32 count = segments.GetCount();
    if (count == 0)
        return 0;

    // The sweep starts at the new position, so it looks one more move ahead. Among the counting
    // contacts the one nearest its segment's middle wins; on a tie the earlier one stays.
    i32 best = -1;
    f32 bestU = 1000.0f;
    Vector3 bestPush;
    for (i32 i = 0; i < count; ++i) {
        f32 t, u;
        Vector3 push;
        i32 r = IntersectRampSegment(pos, dir, len, kRampBodyRadius, segments[i], t, u, push);
        if (r < 0 || t > 1.0f || u < 0.0f || u > 1.0f)
            continue;
        if (std::fabs(u - 0.5f) < std::fabs(bestU - 0.5f)) {
            best = i;
            bestU = u;
            bestPush = push;
        }
    }
    if (best < 0)
        return 0;

    // Blend toward the neighbour on the near side so the joints turn smoothly (not renormalised).
    const RampSegment& s = segments[best];
    if (bestU < 0.5f && best >= 1) {
        f32 w = 0.5f - bestU;
        normal = s.normal * (1.0f - w) + segments[best - 1].normal * w;
    } else if (bestU >= 0.5f && best < count - 1) {
        f32 w = bestU - 0.5f;
        normal = s.normal * (1.0f - w) + segments[best + 1].normal * w;
    } else {
        normal = s.normal;
    }

    pos += bestPush;
    vel += bestPush * kPushToVelocity;
    vel -= normal * vel.Dot(normal);
    return 1;
}
