#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace lx {

// The "values" object of a layout template: a controller's tunable numbers, colours,
// durations and sound names. A missing or mistyped value throws LayoutError naming the file
// and the key, so a typo in a template shows up the first time the screen opens.
class LayoutValues {
public:
    LayoutValues(std::string file, std::shared_ptr<const nlohmann::json> values)
        : _file(std::move(file)), _values(std::move(values)) {}
    bool Has(const std::string& key) const;
    float Float(const std::string& key) const;
    int Int(const std::string& key) const;
    bool Bool(const std::string& key) const;
    std::string String(const std::string& key) const;
    Color ColorValue(const std::string& key) const;
    Vec2 Vec2Value(const std::string& key) const;
    std::vector<int> IntList(const std::string& key) const;
    std::vector<float> FloatList(const std::string& key) const;
    std::vector<std::string> StringList(const std::string& key) const;
    // With a default instead of an error when the key is absent (a wrong type still throws).
    float Float(const std::string& key, float def) const { return Has(key) ? Float(key) : def; }
    int Int(const std::string& key, int def) const { return Has(key) ? Int(key) : def; }
    std::string String(const std::string& key, const std::string& def) const { return Has(key) ? String(key) : def; }
    const nlohmann::json& Raw(const std::string& key) const;
private:
    [[noreturn]] void Fail(const std::string& key, const std::string& why) const;
    std::string _file;
    std::shared_ptr<const nlohmann::json> _values;  // shared with the template cache; null when none
};

}  // namespace lx
