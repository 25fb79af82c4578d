// A small JSON reader for the local configuration files (social.json). Numbers are kept as
// their source text so 64-bit ids survive. Nesting deeper than 64 levels is refused.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct JsonMember;

struct JsonValue {
    enum Type { Null, Bool, Number, String, Array, Object };
    Type type = Null;
    bool boolean = false;
    std::string text;  // String: the text; Number: the source digits
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    const JsonValue* Get(const std::string& key) const;
    // String or number member as text; fallback otherwise.
    std::string Str(const std::string& key, const std::string& fallback = std::string()) const;
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

bool JsonParse(const std::string& text, JsonValue* out, std::string* error);

}  // namespace plat
