#pragma once
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace lx {

// Typed, strict reading of one JSON object of a layout template (a component's properties,
// a rect). Every getter remembers the key; RejectUnknown() then reports typos. Errors throw
// LayoutError with a message about the key only; the loader adds file and node.
// Keys starting with '$' are the loader's own and "comment" is free text; both are skipped.
class LayoutProps {
public:
    explicit LayoutProps(const nlohmann::json& obj);
    bool Has(const std::string& key) const;
    const nlohmann::json* Get(const std::string& key);  // null when absent
    float Float(const std::string& key, float def);
    int Int(const std::string& key, int def);
    bool Bool(const std::string& key, bool def);
    std::string String(const std::string& key, const std::string& def);
    Color ColorValue(const std::string& key, Color def);
    Vec2 Vec2Value(const std::string& key, Vec2 def);  // [x, y]; a single number means [n, n]
    // One of `names` (its index), for enumerations.
    int Choice(const std::string& key, std::initializer_list<const char*> names, int def);
    void MarkUsed(const std::string& key) { _used.insert(key); }
    void RejectUnknown() const;

    // Shared parsers, also for values outside a props object.
    static Color ParseColor(const nlohmann::json& v, const std::string& what);
    static Vec2 ParseVec2(const nlohmann::json& v, const std::string& what);
    static float ParseFloat(const nlohmann::json& v, const std::string& what);

private:
    const nlohmann::json& _obj;
    std::set<std::string> _used;
};

}  // namespace lx
