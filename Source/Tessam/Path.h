// Path: a polyline of 3D points with the arc length from the first point kept per point,
// evaluated by a fraction of its total length. Points are only appended.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Vector.h"

class Path {
public:
    struct Point {
        f32 x, y, z;
        f32 length;  // arc length from the first point
    };

    Path() = default;

    void Clear() { m_points.Clear(); }
    void AddPoint(f32 x, f32 y, f32 z);
    void AddPoint(const Vector<float, 3>& p) { AddPoint(p.x, p.y, p.z); }

    i32 GetCount() const { return m_points.GetCount(); }
    Vector<float, 3> GetPoint(i32 i) const {
        const Point& p = m_points[i];
        return {p.x, p.y, p.z};
    }
    const Point& GetPathPoint(i32 i) const { return m_points[i]; }
    f32 GetLength() const { return m_points.GetCount() ? m_points.Last().length : 0.0f; }

    // The point at fraction t of the total length. t is not clamped: outside [0, 1] the first
    // or last segment is extended.
    void Evaluate(f32 t, Vector<float, 3>& out) const;

private:
    Array<Point> m_points;
};
