#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Component.h"

namespace lx {

// Component types a layout template may name. The engine's own widgets are built in; game
// code registers its controllers at start-up. A factory gets the component's JSON object
// (with "type") and may throw LayoutError about a property; the loader adds file and node.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>(const nlohmann::json& props)>;
    // A later registration of the same name replaces the earlier one.
    static void Register(const std::string& typeName, Factory factory);
    static bool Has(const std::string& typeName);
    // Null when the type is unknown.
    static std::unique_ptr<Component> Create(const std::string& typeName, const nlohmann::json& props);
    static std::vector<std::string> TypeNames();
private:
    static std::map<std::string, Factory>& Table();
};

}  // namespace lx
