// ObjParser (implementation).
#include "Tessam/Graphics/Models/ObjParser.h"

#include "Tessam/Array.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Models/ModelNumbers.h"

#include <cwchar>

namespace {

inline bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Splits [begin, end) at spaces and tabs; at most maxTokens tokens are kept.
struct Tokens {
    // Sixty-four slots hold the keyword plus at most 63 vertex references, which is why the face
    // error reports kMax - 1.
    static const int kMax = 64;
    const wchar_t* begin[kMax];
    const wchar_t* end[kMax];
    int count = 0;
    // Parse compares this with kMax, so a face with too many references is refused rather than cut
    // short without notice.
    int total = 0;  // tokens on the line, including those past kMax
};

// Only space and tab separate tokens, so any other character stays inside a token. Tokens past
// kMax are counted in total but their bounds are not stored.
void Split(const wchar_t* p, const wchar_t* e, Tokens& t) {
    while (p < e) {
        while (p < e && IsSpace(*p))
            ++p;
        if (p >= e)
            break;
        const wchar_t* s = p;
        while (p < e && !IsSpace(*p))
            ++p;
        if (t.count < Tokens::kMax) {
            t.begin[t.count] = s;
            t.end[t.count] = p;
            ++t.count;
        }
        ++t.total;
    }
}

// True only when the whole range matches the whole word: "vn" against L"v" fails because b stops
// one character short of e.
bool Equals(const wchar_t* b, const wchar_t* e, const wchar_t* word) {
    while (b < e && *word) {
        if (*b++ != *word++)
            return false;
    }
    return b == e && *word == 0;
}

// Reads a whole token as a decimal floating-point number.
bool ReadFloat(const wchar_t* b, const wchar_t* e, f32& out) {
    // A token of 64 or more characters is refused before reading, which makes its whole v, vn or
    // vt line be skipped.
    i32 n = static_cast<i32>(e - b);
    if (n <= 0 || n >= 64)
        return false;
    double v = 0;
    if (!ReadModelDouble(b, e, v))
        return false;
    out = static_cast<f32>(v);
    return true;
}

// Reads an OBJ index field: empty -> -1 (none); otherwise base-10 integer minus 1. Returns
// false for a field that is not a positive integer.
bool ReadIndex(const wchar_t* b, const wchar_t* e, i32& out) {
    while (b < e && (IsSpace(*b)))
        ++b;
    while (e > b && IsSpace(e[-1]))
        --e;
    // An empty field, such as the middle one of "3//7", means no reference.
    if (b == e) {
        out = -1;
        return true;
    }
    bool negative = false;
    if (*b == L'-' || *b == L'+') {
        negative = *b == L'-';
        ++b;
    }
    if (b == e)
        return false;
    i64 value = 0;
    for (; b < e; ++b) {
        if (*b < L'0' || *b > L'9')
            return false;
        // Checking after each digit keeps value within i64 and the later i32 cast: "2147483648"
        // fails while "2147483647" passes.
        value = value * 10 + (*b - L'0');
        if (value > 0x7FFFFFFF)
            return false;
    }
    // Zero and negative (relative) indices fail, and Parse then rejects the whole file.
    if (negative || value == 0)
        return false;
    // OBJ counts from 1, so "3" becomes index 2.
    out = static_cast<i32>(value - 1);
    return true;
}

}  // namespace

bool ObjParser::Parse(const CString<wchar_t>& text, Model* out) {
    // Cleared first, so GetError describes only this call.
    m_error = "";
    if (!out)
        return false;
    // Emptied first, so nothing from an earlier model mixes into this one.
    out->Clear();

    const wchar_t* p = text.GetBuffer();
    const wchar_t* end = p + text.GetLength();
    Array<ModelCorner> face;
    i32 lineNumber = 0;
    while (p < end) {
        // One line: up to the next run of carriage returns and line feeds.
        const wchar_t* lineStart = p;
        while (p < end && *p != L'\r' && *p != L'\n')
            ++p;
        const wchar_t* lineEnd = p;
        // A run of terminators is consumed as one break, and lineNumber rises once for each '\n'
        // in it, so blank lines still count.
        while (p < end && (*p == L'\r' || *p == L'\n')) {
            if (*p == L'\n')
                ++lineNumber;
            ++p;
        }
        if (lineStart == lineEnd)
            continue;
        // A '#' anywhere ends the line's content, so "v 1 2 3 # note" keeps only its first four
        // tokens.
        for (const wchar_t* c = lineStart; c < lineEnd; ++c) {
            if (*c == L'#') {
                lineEnd = c;
                break;
            }
        }

        Tokens t;
        Split(lineStart, lineEnd, t);
        if (t.count == 0)
            continue;
        const wchar_t* kb = t.begin[0];
        const wchar_t* ke = t.end[0];

        // v and vn share one reader. A line with fewer than three readable numbers is skipped
        // without an error, and any extra token (such as w) is ignored.
        if (Equals(kb, ke, L"v") || Equals(kb, ke, L"vn")) {
            f32 x, y, z;
            if (t.count < 4 || !ReadFloat(t.begin[1], t.end[1], x) || !ReadFloat(t.begin[2], t.end[2], y) ||
                !ReadFloat(t.begin[3], t.end[3], z))
                continue;
            // Only "v" has a one-character keyword, which tells it apart from "vn".
            if (ke - kb == 1)
                out->AddPosition(Vector3(x, -y, z));
            else
                out->AddNormal(Vector3(x, -y, z));  // normals mirror with the positions
        } else if (Equals(kb, ke, L"vt")) {
            f32 u, v;
            if (t.count < 3 || !ReadFloat(t.begin[1], t.end[1], u) || !ReadFloat(t.begin[2], t.end[2], v))
                continue;
            // The v coordinate is flipped: 0.25 is stored as 0.75.
            out->AddTexCoord(u, 1.0f - v);
        } else if (Equals(kb, ke, L"f")) {
            // This uses total, not count: a face with 64 references gives total 65 and fails
            // instead of losing its last reference.
            if (t.total > Tokens::kMax) {
                m_error.Format("OBJ line %d: a face with more than %d vertices", lineNumber + 1,
                               Tokens::kMax - 1);
                out->Clear();
                return false;
            }
            face.RemoveAll();
            for (int k = 1; k < t.count; ++k) {
                // Every field starts at -1, so "5" alone gives position 4 with no texture
                // coordinate and no normal.
                i32 field[3] = {-1, -1, -1};
                const wchar_t* fb = t.begin[k];
                const wchar_t* te = t.end[k];
                // At most three slash-separated fields are read, and text after a third slash is
                // ignored.
                for (int f = 0; f < 3; ++f) {
                    const wchar_t* fe = fb;
                    while (fe < te && *fe != L'/')
                        ++fe;
                    if (!ReadIndex(fb, fe, field[f])) {
                        m_error.Format("OBJ line %d: vertex reference %d is not a positive index",
                                       lineNumber + 1, k);
                        out->Clear();
                        return false;
                    }
                    if (fe >= te)
                        break;
                    fb = fe + 1;
                }
                face.Add({field[0], field[1], field[2], -1});
            }
            out->AddPolygon(face);
        }
        // "o", "g" and anything else: nothing to keep.
    }
    // References may point forwards in the file, so they are checked once everything is read.
    for (i32 i = 0; i < out->GetCornerCount(); ++i) {
        const ModelCorner& c = out->GetCorner(i);
        // An absent texture coordinate or normal (-1) passes the upper-bound checks, but a
        // position must be present. For example, "f 1//2" with only one normal fails, because
        // normal index 1 is not below 1.
        if (c.position < 0 || c.position >= out->Positions().GetCount() ||
            c.texCoord >= out->TexCoords().GetCount() || c.normal >= out->Normals().GetCount()) {
            m_error =
                "OBJ: a face names a vertex, normal or texture coordinate that the file does not define";
            out->Clear();
            return false;
        }
    }
    // Posed only after every reference has passed the check.
    out->UpdatePose();
    return true;
}
