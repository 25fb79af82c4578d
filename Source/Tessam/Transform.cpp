// 4 x 4 row-major transform (implementation).
#include "Tessam/Transform.h"

#include <cmath>

// Transform t{} zeroes all sixteen elements, so only the diagonal needs setting.
Transform Transform::Identity() {
    Transform t{};
    t.e11 = t.e22 = t.e33 = t.e44 = 1.0f;
    return t;
}

Transform Transform::Translation(f32 x, f32 y, f32 z) {
    Transform t = Identity();
    t.e41 = x;
    t.e42 = y;
    t.e43 = z;
    return t;
}

Transform Transform::Scaling(f32 x, f32 y, f32 z) {
    Transform t = Identity();
    t.e11 = x;
    t.e22 = y;
    t.e33 = z;
    return t;
}

// The inputs are copied first because p is overwritten in place; the fourth column is ignored,
// with no divide by w.
void Transform::TransformCoord(const Transform& m, Vector<float, 3>& p) {
    f32 x = p.x, y = p.y, z = p.z;
    p.x = x * m.e11 + y * m.e21 + z * m.e31 + m.e41;
    p.y = x * m.e12 + y * m.e22 + z * m.e32 + m.e42;
    p.z = x * m.e13 + y * m.e23 + z * m.e33 + m.e43;
}

void Transform::TransformNormal(const Transform& m, Vector<float, 3>& d) {
    f32 x = d.x, y = d.y, z = d.z;
    d.x = x * m.e11 + y * m.e21 + z * m.e31;
    d.y = x * m.e12 + y * m.e22 + z * m.e32;
    d.z = x * m.e13 + y * m.e23 + z * m.e33;
}

void Transform::Multiply(const Transform& a, Transform& b) {
    Transform r = b;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.At(i, j) = b.At(i, 0) * a.At(0, j) + b.At(i, 1) * a.At(1, j) + b.At(i, 2) * a.At(2, j);
        }
    }
    for (int j = 0; j < 3; ++j) {
        r.At(3, j) = b.At(3, 0) * a.At(0, j) + b.At(3, 1) * a.At(1, j) + b.At(3, 2) * a.At(2, j) + a.At(3, j);
    }
    b = r;
}

void Transform::RotateAxis(Transform& m, const Vector<float, 3>& k, f32 angle) {
    // Each row r becomes r cos + (r x k) sin + k (k . r)(1 - cos). With k = (0, 0, 1) and 90
    // degrees, row (1, 0, 0) becomes (0, -1, 0).
    f32 c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 3; ++i) {
        Vector<float, 3> r(m.At(i, 0), m.At(i, 1), m.At(i, 2));
        Vector<float, 3> rxk(r.y * k.z - r.z * k.y, r.z * k.x - r.x * k.z, r.x * k.y - r.y * k.x);
        f32 kr = k.Dot(r) * (1.0f - c);
        m.At(i, 0) = r.x * c + rxk.x * s + k.x * kr;
        m.At(i, 1) = r.y * c + rxk.y * s + k.y * kr;
        m.At(i, 2) = r.z * c + rxk.z * s + k.z * kr;
    }
}

void Transform::InvertOrthogonal(Transform& m) {
    // The 3 x 3 inverse is the transpose with column j divided by row j's squared length; the
    // translation becomes -t times it. For Scaling(2, 1, 1), element (0, 0) is 2 / 4 = 0.5; a
    // zero-length row gives a zero column.
    Transform old = m;
    f32 len2[3];
    for (int j = 0; j < 3; ++j)
        len2[j] = old.At(j, 0) * old.At(j, 0) + old.At(j, 1) * old.At(j, 1) + old.At(j, 2) * old.At(j, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.At(i, j) = len2[j] != 0.0f ? old.At(j, i) / len2[j] : 0.0f;
    for (int j = 0; j < 3; ++j)
        m.At(3, j) = -(old.At(3, 0) * m.At(0, j) + old.At(3, 1) * m.At(1, j) + old.At(3, 2) * m.At(2, j));
}
