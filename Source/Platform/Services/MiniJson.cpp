// A small JSON reader for the local configuration files (social.json) (implementation).
#include "Platform/Services/MiniJson.h"

#include "Platform/Services/PlatformString.h"

#include <cstdlib>

namespace plat {

// Scans the members in order, so when a key appears more than once the first one wins; any value
// that is not an object answers null.
const JsonValue* JsonValue::Get(const std::string& key) const {
    if (type != Object)
        return nullptr;
    for (const auto& m : members)
        if (m.key == key)
            return &m.value;
    return nullptr;
}

// A number comes back as its source text, so "12345678901234567890" keeps every digit; Bool, Null,
// Array, Object or a missing key give the fallback.
std::string JsonValue::Str(const std::string& key, const std::string& fallback) const {
    const JsonValue* v = Get(key);
    if (v && (v->type == String || v->type == Number))
        return v->text;
    return fallback;
}

namespace {
// Holds a reference to the text (it must outlive the parser), the cursor i and the first error;
// each method advances i past what it consumed and returns false on failure.
struct Parser {
    const std::string& s;
    size_t i = 0;
    std::string error;

    void Ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            i++;
    }
    // Only the first message is kept, so the false that travels back up through the nested Value
    // calls keeps the position where parsing actually stopped; it always returns false so callers
    // can write return Fail(...).
    bool Fail(const char* what) {
        if (error.empty())
            error = std::string(what) + " at byte " + std::to_string(i);
        return false;
    }
    // Reads exactly four hex digits at i, either case; "00e9" gives 0xE9. The cursor moves past
    // each digit read, even a bad one.
    bool Hex4(unsigned* out) {
        if (i + 4 > s.size())
            return Fail("short \\u escape");
        unsigned v = 0;
        for (int k = 0; k < 4; k++) {
            char c = s[i++];
            // Each digit fills the next four low bits after the earlier ones move up.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= (unsigned)(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= (unsigned)(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= (unsigned)(c - 'A' + 10);
            else
                return Fail("bad \\u escape");
        }
        *out = v;
        return true;
    }
    // Expects i on the opening quote and appends the decoded text to *out without clearing it;
    // bytes of 0x80 and above are copied as they are.
    bool String(std::string* out) {
        i++;  // opening quote
        while (true) {
            if (i >= s.size())
                return Fail("unterminated string");
            unsigned char c = (unsigned char)s[i++];
            if (c == '"')
                return true;
            // Raw bytes below 0x20 must be escaped in JSON, so they end the parse.
            if (c < 0x20)
                return Fail("control character in string");
            if (c != '\\') {
                *out += (char)c;
                continue;
            }
            if (i >= s.size())
                return Fail("unterminated string");
            char e = s[i++];
            switch (e) {
                case '"':
                    *out += '"';
                    break;
                case '\\':
                    *out += '\\';
                    break;
                case '/':
                    *out += '/';
                    break;
                case 'b':
                    *out += '\b';
                    break;
                case 'f':
                    *out += '\f';
                    break;
                case 'n':
                    *out += '\n';
                    break;
                case 'r':
                    *out += '\r';
                    break;
                case 't':
                    *out += '\t';
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!Hex4(&cp))
                        return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                        i += 2;
                        unsigned lo = 0;
                        if (!Hex4(&lo))
                            return false;
                        if (lo >= 0xDC00 && lo <= 0xDFFF)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        else
                            cp = 0xFFFD;
                    }
                    AppendUtf8(*out, cp);
                    break;
                }
                default:
                    return Fail("bad escape");
            }
        }
    }
    // Parses one value starting after any whitespace and leaves the whitespace after it to the
    // caller; depth counts enclosing containers, so the 65th nested level fails.
    bool Value(JsonValue* v, int depth) {
        if (depth > 64)
            return Fail("nesting too deep");
        Ws();
        if (i >= s.size())
            return Fail("unexpected end");
        char c = s[i];
        if (c == '{') {
            v->type = JsonValue::Object;
            i++;
            Ws();
            // Only an empty object may close straight away; after a comma a member name must
            // follow, so "{"a":1,}" fails.
            if (i < s.size() && s[i] == '}') {
                i++;
                return true;
            }
            while (true) {
                Ws();
                if (i >= s.size() || s[i] != '"')
                    return Fail("expected a member name");
                std::string key;
                if (!String(&key))
                    return false;
                Ws();
                if (i >= s.size() || s[i] != ':')
                    return Fail("expected ':'");
                i++;
                JsonValue member;
                if (!Value(&member, depth + 1))
                    return false;
                // Duplicate keys are all kept in source order.
                v->members.push_back(JsonMember{std::move(key), std::move(member)});
                Ws();
                if (i < s.size() && s[i] == ',') {
                    i++;
                    continue;
                }
                if (i < s.size() && s[i] == '}') {
                    i++;
                    return true;
                }
                return Fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v->type = JsonValue::Array;
            i++;
            Ws();
            // "[1,]" fails: the comma loops back to Value, which meets ']' as an unexpected
            // character.
            if (i < s.size() && s[i] == ']') {
                i++;
                return true;
            }
            while (true) {
                JsonValue item;
                if (!Value(&item, depth + 1))
                    return false;
                v->items.push_back(std::move(item));
                Ws();
                if (i < s.size() && s[i] == ',') {
                    i++;
                    continue;
                }
                if (i < s.size() && s[i] == ']') {
                    i++;
                    return true;
                }
                return Fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v->type = JsonValue::String;
            return String(&v->text);
        }
        // compare clamps at the end of the text, so a short tail such as "tru" simply does not
        // match; text glued on, as in "trueX", is refused later by the container or trailing-text
        // check.
        if (s.compare(i, 4, "true") == 0) {
            v->type = JsonValue::Bool;
            v->boolean = true;
            i += 4;
            return true;
        }
        if (s.compare(i, 5, "false") == 0) {
            v->type = JsonValue::Bool;
            i += 5;
            return true;
        }
        // A fresh JsonValue is already Null, so only the cursor moves.
        if (s.compare(i, 4, "null") == 0) {
            i += 4;
            return true;
        }
        // The characters are taken as they come, without checking the number's grammar; the text
        // is stored exactly as scanned.
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t start = i;
            i++;
            while (i < s.size() && (isdigit((unsigned char)s[i]) || s[i] == '.' || s[i] == 'e' ||
                                    s[i] == 'E' || s[i] == '+' || s[i] == '-'))
                i++;
            v->type = JsonValue::Number;
            v->text = s.substr(start, i - start);
            return true;
        }
        return Fail("unexpected character");
    }
};
}  // namespace

// *out is replaced only on success; error may be null. Whitespace may follow the value, anything
// else fails, as in "{} x".
bool JsonParse(const std::string& text, JsonValue* out, std::string* error) {
    Parser p{text, 0, std::string()};
    JsonValue v;
    bool ok = p.Value(&v, 0);
    if (ok) {
        p.Ws();
        if (p.i != text.size())
            ok = p.Fail("trailing text");
    }
    if (!ok) {
        if (error)
            *error = p.error;
        return false;
    }
    *out = std::move(v);
    return true;
}

}  // namespace plat
