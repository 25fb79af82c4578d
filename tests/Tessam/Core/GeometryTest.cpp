// Tests of transforms, paths and the small value functions.
#include "Tessam/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

// Compares each component separately against an absolute tolerance. The default of 1e-5 suits
// unit-sized values, and callers with larger coordinates pass a looser bound.
void ExpectNear(const Vector3& got, const Vector3& want, f32 eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The two segments are 3 and 4 long, so t is a fraction of the total length 7. For t = 0.5 the
// point is 3.5 along, which is 0.5 past the corner, giving (3, 0.5, 0). Outside [0, 1] the end
// segments are extended. For t = 1.5 the point is 10.5 along, so 7.5 up the second segment. For t
// = -0.5 it is 3.5 back along the first. t = 3/7 lands exactly on the corner.
TEST(Path, EvaluatesByArcLengthAndExtendsBeyondTheEnds) {
    Path path;
    path.AddPoint(0, 0, 0);
    path.AddPoint(3, 0, 0);
    path.AddPoint(Vector3(3, 4, 0));
    EXPECT_FLOAT_EQ(path.GetLength(), 7.0f);
    struct Case {
        f32 t;
        Vector3 expected;
    } cases[] = {
        {0.0f, {0, 0, 0}},    {0.5f, {3, 0.5f, 0}},   {1.0f, {3, 4, 0}},
        {1.5f, {3, 7.5f, 0}}, {-0.5f, {-3.5f, 0, 0}}, {3.0f / 7.0f, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        // The output starts as (9, 9, 9), so an Evaluate that leaves it unwritten cannot pass by
        // accident.
        Vector3 out(9, 9, 9);
        path.Evaluate(c.t, out);
        SCOPED_TRACE(c.t);
        ExpectNear(out, c.expected);
    }
}

// An empty path writes the origin. A single point is returned for any t.
TEST(Path, DegenerateShapes) {
    Path path;
    Vector3 out(9, 9, 9);
    path.Evaluate(0.5f, out);
    ExpectNear(out, {0, 0, 0});

    path.AddPoint(2, 2, 2);
    path.Evaluate(0.7f, out);
    ExpectNear(out, {2, 2, 2});

    path.AddPoint(2, 2, 2);  // first segment has no length
    path.AddPoint(2, 6, 2);
    // With the zero-length segment the total length is 4. At t = 0.25 the point is 1 along the
    // second segment, giving (2, 3, 2).
    path.Evaluate(0.0f, out);
    ExpectNear(out, {2, 2, 2});
    path.Evaluate(0.25f, out);
    ExpectNear(out, {2, 3, 2});

    // The copy must keep its three points after the source is cleared, so assignment may not share
    // the point storage.
    Path copy;
    copy = path;
    path.Clear();
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(path.GetCount(), 0);
}

// Under this library's convention, a positive quarter turn about +Z takes +X to -Y. The rotation
// must write nothing into the translation row.
TEST(Transform, RotateAxisQuarterTurnAboutZ) {
    Transform m = Transform::Identity();
    Transform::RotateAxis(m, Vector3(0, 0, 1), static_cast<f32>(M_PI / 2));
    Vector3 p(1, 0, 0);
    Transform::TransformNormal(m, p);
    ExpectNear(p, {0, -1, 0});
    EXPECT_FLOAT_EQ(m.e41, 0.0f);
}

// The inverse must undo a uniform scale of 2, a rotation and a translation together. Points as
// large as -40 are scaled and rotated, so the round trip allows 1e-4 instead of the default
// tolerance.
TEST(Transform, InvertOrthogonalUndoesScaledRotatedTranslated) {
    Transform m = Transform::Scaling(2, 2, 2);
    Transform::RotateAxis(m, Vector3(0, 1, 0), 0.7f);
    m.e41 = 5;
    m.e42 = -3;
    m.e43 = 12;
    Transform inverse = m;
    Transform::InvertOrthogonal(inverse);
    for (Vector3 p : {Vector3(1, 2, 3), Vector3(-40, 0.5f, 7), Vector3(0, 0, 0)}) {
        Vector3 q = p;
        Transform::TransformCoord(m, q);
        Transform::TransformCoord(inverse, q);
        ExpectNear(q, p, 1e-4f);
    }
    // Non-uniform axis lengths, still orthogonal.
    Transform s = Transform::Scaling(2, 0.5f, 4);
    // The axes keep different lengths but stay perpendicular. (3,3,3) maps to (7, 1.5, 12) and
    // must come back.
    s.e41 = 1;
    Transform si = s;
    Transform::InvertOrthogonal(si);
    Vector3 q(3, 3, 3);
    Transform::TransformCoord(s, q);
    Transform::TransformCoord(si, q);
    ExpectNear(q, {3, 3, 3});
}

// Multiply writes its result into its second argument. That result must equal transforming by b
// first and then by a.
TEST(Transform, MultiplyAppliesBThenA) {
    Transform a = Transform::Identity();
    Transform::RotateAxis(a, Vector3(1, 0, 0), 0.3f);
    a.e41 = 1;
    a.e43 = -2;
    Transform b = Transform::Scaling(1, 3, 1);
    b.e42 = 4;
    Vector3 p(0.5f, -1, 2), viaBoth = p;
    Transform::TransformCoord(b, viaBoth);
    Transform::TransformCoord(a, viaBoth);
    Transform::Multiply(a, b);
    Transform::TransformCoord(b, p);
    ExpectNear(p, viaBoth);

    // TransformNormal ignores the translation row, so a direction is unchanged by a pure
    // translation.
    Vector3 d(1, 1, 1);
    Transform::TransformNormal(Transform::Translation(5, 5, 5), d);
    ExpectNear(d, {1, 1, 1});
}

// The output starts as "junk" so that each case checks the formatter replaces the text rather than
// appending to it.
std::wstring Grouped(i32 v, const wchar_t* separator) {
    CString<wchar_t> out(L"junk");
    FormatGroupedNumber(v, out, separator);
    return std::wstring(out.GetBuffer(), static_cast<size_t>(out.GetLength()));
}

// Digits are grouped in threes from the right, with the sign placed before the first group.
// INT_MIN is included because its magnitude does not fit in i32. An empty or null separator must
// produce ungrouped digits.
TEST(FormatGroupedNumber, GroupsFromTheRight) {
    struct Case {
        i32 value;
        const wchar_t* separator;
        const wchar_t* expected;
    } cases[] = {
        {1234567, L",", L"1,234,567"},
        {999, L",", L"999"},
        {-1000, L" ", L"-1 000"},
        {100, L" ", L"100"},
        {1000, L" ", L"1 000"},
        {0, L",", L"0"},
        {-999, L",", L"-999"},
        {100000, L".", L"100.000"},
        {INT_MAX, L",", L"2,147,483,647"},
        {INT_MIN, L",", L"-2,147,483,648"},
        {1234, L"", L"1234"},
        {1234, nullptr, L"1234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grouped(c.value, c.separator), c.expected) << c.value;
}

// Each 8-bit channel, alpha included, is interpolated separately and truncated. For example, 0 to
// 255 at 0.25 is 63.75, which becomes 0x3F in every channel.
TEST(LerpColor, PerChannelTruncated) {
    const u32 a = 0x80102030u, b = 0xFF4080C0u;
    EXPECT_EQ(LerpColor(a, b, 0.0f), a);
    EXPECT_EQ(LerpColor(a, b, 1.0f), b);
    EXPECT_EQ(LerpColor(0xFF000000u, 0xFF0000FFu, 0.5f), 0xFF00007Fu);  // 127.5 truncated
    EXPECT_EQ(LerpColor(0x00000000u, 0xFFFFFFFFu, 0.25f), 0x3F3F3F3Fu);
}

// Hue is in degrees and wraps modulo 360, so 480 gives the 120 result. Saturation and value are
// clamped to [0, 1], so s = -1 gives white and v = -3 gives black. A negative, NaN or infinite hue
// yields 0, with even alpha cleared. At 30 degrees green is 127.5, truncated to 0x7F.
TEST(HsvToArgb, SectorsAndOutOfRangeInput) {
    struct Case {
        f32 h, s, v;
        u32 expected;
    } cases[] = {
        {0, 1, 1, 0xFFFF0000u},
        {120, 1, 1, 0xFF00FF00u},
        {240, 1, 1, 0xFF0000FFu},
        {360, 1, 1, 0xFFFF0000u},
        {60, 1, 1, 0xFFFFFF00u},
        {300, 1, 1, 0xFFFF00FFu},
        {30, 1, 1, 0xFFFF7F00u},
        {0, 0, 0.5f, 0xFF7F7F7Fu},
        {0, 0, 0, 0xFF000000u},
        // out of range: wrapped hue, clamped saturation and value, negative or NaN hue
        {720, 1, 1, 0xFFFF0000u},
        {480, 1, 1, 0xFF00FF00u},
        {0, 2, 1, 0xFFFF0000u},
        {0, 1, 5, 0xFFFF0000u},
        {0, -1, 1, 0xFFFFFFFFu},
        {0, 1, -3, 0xFF000000u},
        {-30, 1, 1, 0u},
        {-720, 1, 1, 0u},
        {NAN, 1, 1, 0u},
        {INFINITY, 1, 1, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HsvToArgb(c.h, c.s, c.v), c.expected) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(HsvToArgb(1e10f, 1, 1) >> 24, 0xFFu);  // huge but finite: still an opaque colour
}

// Overwriting the caller's buffers after the call must not change the stored pair, so
// AddEventParam has to keep its own copies of both texts.
TEST(EventParams, CopyTheirTexts) {
    ArrayFixed<EventParam> params;
    char key[] = "skin";
    char value[] = "3";
    AddEventParam(params, key, value);
    key[0] = value[0] = 'X';
    ASSERT_EQ(params.GetCount(), 1);
    EXPECT_STREQ(params[0].key.GetBuffer(), "skin");
    EXPECT_STREQ(params[0].value.GetBuffer(), "3");
}

}  // namespace
