// 4 x 4 row-major transform. Points are row vectors multiplied on the left (p' = p x M): rows
// 1-3 are the axes, row 4 (e41 e42 e43) the translation. The operations here leave the fourth
// column alone.
#pragma once

#include "Tessam/Vector.h"

struct Transform {
    f32 e11, e12, e13, e14;
    f32 e21, e22, e23, e24;
    f32 e31, e32, e33, e34;
    f32 e41, e42, e43, e44;

    static Transform Identity();
    static Transform Translation(f32 x, f32 y, f32 z);
    static Transform Scaling(f32 x, f32 y, f32 z);

    f32* Data() { return &e11; }
    const f32* Data() const { return &e11; }
    f32& At(int row, int column) { return (&e11)[row * 4 + column]; }
    f32 At(int row, int column) const { return (&e11)[row * 4 + column]; }

    // p = p x m (with translation), in place.
    static void TransformCoord(const Transform& m, Vector<float, 3>& p);
    // d = d x m without the translation row.
    static void TransformNormal(const Transform& m, Vector<float, 3>& d);
    // b = b then a: b's 3 x 3 becomes b x a, b's translation b.t x a + a.t.
    static void Multiply(const Transform& a, Transform& b);
    // Rotates each axis row about the unit axis k by angle (radians); translation unchanged.
    static void RotateAxis(Transform& m, const Vector<float, 3>& k, f32 angle);
    // Inverse of a transform whose axis rows are mutually orthogonal (any lengths), in place.
    static void InvertOrthogonal(Transform& m);
};
