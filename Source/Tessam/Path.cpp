// Path (implementation).
#include "Tessam/Path.h"

#include <cmath>

void Path::AddPoint(f32 x, f32 y, f32 z) {
    f32 length = 0.0f;
    if (m_points.GetCount() > 0) {
        const Point& last = m_points.Last();
        f32 dx = x - last.x, dy = y - last.y, dz = z - last.z;
        length = last.length + std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    m_points.Add(Point{x, y, z, length});
}

void Path::Evaluate(f32 t, Vector<float, 3>& out) const {
    i32 n = m_points.GetCount();
    if (n == 0) {
        out = Vector<float, 3>(0.0f, 0.0f, 0.0f);
        return;
    }
    if (n == 1) {
        out = GetPoint(0);
        return;
    }
    // target is t times the total length: lengths 0, 3, 5 with t = 0.8 give target 4, found in
    // segment 1 (3 to 5) with u = 0.5.
    f32 target = t * m_points[n - 1].length;
    // The last segment is the default, so a target at or past the total length extends it.
    i32 k = n - 2;
    for (i32 i = 0; i + 1 < n; ++i) {
        if (target < m_points[i + 1].length) {
            k = i;
            break;
        }
    }
    const Point& a = m_points[k];
    const Point& b = m_points[k + 1];
    f32 segment = b.length - a.length;
    // A segment between repeated points has no length and would divide by zero, so its start point
    // is returned.
    if (std::fabs(segment) <= 1.1920929e-7f) {
        out = Vector<float, 3>(a.x, a.y, a.z);
        return;
    }
    f32 u = (target - a.length) / segment;
    out = Vector<float, 3>(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.z + u * (b.z - a.z));
}
