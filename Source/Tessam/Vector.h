// Small fixed-size vectors. Vector<float,3> is the engine's 3-vector (x, y, z; also u, v, w).
#pragma once

#include "Tessam/Types.h"

#include <cmath>

// The general case is storage and indexing only. It has no constructor, so default-initialised
// members are indeterminate, and the index is not checked.
template <typename T, int N>
struct Vector {
    T m[N];
    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }
};

template <typename T>
struct Vector<T, 2> {
    T x, y;
    constexpr Vector() : x(0), y(0) {}
    constexpr Vector(T x_, T y_) : x(x_), y(y_) {}
    // Any index other than 0 gives y.
    T& operator[](int i) { return i == 0 ? x : y; }
    const T& operator[](int i) const { return i == 0 ? x : y; }
    Vector operator+(const Vector& o) const { return {x + o.x, y + o.y}; }
    Vector operator-(const Vector& o) const { return {x - o.x, y - o.y}; }
    Vector operator*(T s) const { return {x * s, y * s}; }
    bool operator==(const Vector& o) const { return x == o.x && y == o.y; }
    T Dot(const Vector& o) const { return x * o.x + y * o.y; }
    // For integer T, std::sqrt works in double and the result is truncated back to T.
    T Length() const { return std::sqrt(Dot(*this)); }
};

template <typename T>
struct Vector<T, 3> {
    T x, y, z;
    constexpr Vector() : x(0), y(0), z(0) {}
    constexpr Vector(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // The u, v and w aliases: the non-const forms return references into x, y and z, and the const
    // forms return copies.
    T& u() { return x; }
    T& v() { return y; }
    T& w() { return z; }
    T u() const { return x; }
    T v() const { return y; }
    T w() const { return z; }
    // Index 0 gives x, 1 gives y, and any other value gives z.
    T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector operator-() const { return {-x, -y, -z}; }
    Vector operator*(T s) const { return {x * s, y * s, z * s}; }
    Vector& operator+=(const Vector& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector& operator-=(const Vector& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector& operator*=(T s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector& o) const { return !(*this == o); }
    T Dot(const Vector& o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed: (1,0,0) crossed with (0,1,0) gives (0,0,1). The operand order matters, since
    // a.Cross(b) is -(b.Cross(a)).
    Vector Cross(const Vector& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    T Length() const { return std::sqrt(Dot(*this)); }
    // Same as Length squared, without the sqrt, so it suits comparisons of distances.
    T LengthSquared() const { return Dot(*this); }
    // Unit vector; the zero vector stays zero.
    Vector Normalized() const {
        T len = Length();
        // Example: (3,0,4) has length 5 and becomes (0.6,0,0.8). A zero or NaN length fails the
        // test and the vector is returned unchanged.
        return len > T(0) ? *this * (T(1) / len) : *this;
    }
};

template <typename T>
struct Vector<T, 4> {
    // The 4-vector offers only construction and exact equality, with no arithmetic.
    T x, y, z, w;
    constexpr Vector() : x(0), y(0), z(0), w(0) {}
    constexpr Vector(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const Vector& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

typedef Vector<float, 2> Vector2;
typedef Vector<float, 3> Vector3;
typedef Vector<float, 4> Vector4;
