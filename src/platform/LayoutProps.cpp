/*
 * Reads typed values out of one JSON object and turns mistakes in it into LayoutErrors. The typed
 * getters go through Get, which notes the key as used; an absent key yields the caller's default,
 * while a present key of the wrong type throws. RejectUnknown compares the object's keys with the
 * noted ones, so it must be called after the reads.
 */
#include "platform/LayoutProps.h"

#include <cmath>

#include "platform/LayoutError.h"

namespace lx {

using nlohmann::json;

LayoutProps::LayoutProps(const json& obj) : _obj(obj) {
    if (!obj.is_object()) throw LayoutError("expected an object, got " + obj.dump());
}

// Does not mark the key as used, so a key that is only tested here still counts as unknown.
bool LayoutProps::Has(const std::string& key) const { return _obj.contains(key); }

const json* LayoutProps::Get(const std::string& key) {
    // Marked even when absent, which is harmless because RejectUnknown walks only the keys
    // present.
    _used.insert(key);
    auto it = _obj.find(key);
    return it == _obj.end() ? nullptr : &*it;
}

float LayoutProps::ParseFloat(const json& v, const std::string& what) {
    if (!v.is_number()) throw LayoutError("bad number for " + what + ": " + v.dump());
    double d = v.get<double>();
    if (!std::isfinite(d)) throw LayoutError("bad number for " + what + ": " + v.dump());
    return float(d);
}

Color LayoutProps::ParseColor(const json& v, const std::string& what) {
    Color c;
    if (!v.is_string() || !Color::Parse(v.get<std::string>(), c))
        throw LayoutError("bad colour for " + what + ": " + v.dump() + " (want \"#rrggbb\" or \"#rrggbbaa\")");
    return c;
}

Vec2 LayoutProps::ParseVec2(const json& v, const std::string& what) {
    // A single number fills both axes: 0.5 gives {0.5, 0.5}.
    if (v.is_number()) { float f = ParseFloat(v, what); return {f, f}; }
    if (!v.is_array() || v.size() != 2) throw LayoutError("bad value for " + what + ": " + v.dump() + " (want [x, y])");
    return {ParseFloat(v[0], what), ParseFloat(v[1], what)};
}

float LayoutProps::Float(const std::string& key, float def) {
    const json* v = Get(key);
    return v ? ParseFloat(*v, key) : def;
}

int LayoutProps::Int(const std::string& key, int def) {
    const json* v = Get(key);
    if (!v) return def;
    // A number written as 3.0 is parsed as floating point and is refused too.
    if (!v->is_number_integer()) throw LayoutError("bad integer for " + key + ": " + v->dump());
    return v->get<int>();
}

bool LayoutProps::Bool(const std::string& key, bool def) {
    const json* v = Get(key);
    if (!v) return def;
    if (!v->is_boolean()) throw LayoutError("bad true/false for " + key + ": " + v->dump());
    return v->get<bool>();
}

std::string LayoutProps::String(const std::string& key, const std::string& def) {
    const json* v = Get(key);
    if (!v) return def;
    if (!v->is_string()) throw LayoutError("bad text for " + key + ": " + v->dump());
    return v->get<std::string>();
}

Color LayoutProps::ColorValue(const std::string& key, Color def) {
    const json* v = Get(key);
    return v ? ParseColor(*v, key) : def;
}

Vec2 LayoutProps::Vec2Value(const std::string& key, Vec2 def) {
    const json* v = Get(key);
    return v ? ParseVec2(*v, key) : def;
}

int LayoutProps::Choice(const std::string& key, std::initializer_list<const char*> names, int def) {
    const json* v = Get(key);
    if (!v) return def;
    if (v->is_string()) {
        // The result is the position in names, so with "a", "b" the value "b" gives 1; callers
        // depend on the order of their list.
        int i = 0;
        for (const char* n : names) {
            if (v->get<std::string>() == n) return i;
            ++i;
        }
    }
    std::string allowed;
    for (const char* n : names) allowed += std::string(allowed.empty() ? "" : ", ") + n;
    throw LayoutError("bad value for " + key + ": " + v->dump() + " (one of " + allowed + ")");
}

void LayoutProps::RejectUnknown() const {
    for (auto it = _obj.begin(); it != _obj.end(); ++it) {
        const std::string& k = it.key();
        // Keys starting with '$' are internal tags such as "$file", which the layout builder adds
        // itself.
        if (k.empty() || k[0] == '$' || k == "comment" || _used.count(k)) continue;
        throw LayoutError("unknown property \"" + k + "\"");
    }
}

}  // namespace lx
