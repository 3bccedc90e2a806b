#pragma once
#include <nlohmann/json.hpp>

#include <shared_mutex>
#include <string>

namespace lx::server {

// The remote-configuration values the operator keeps in a JSON file ({"key": value, …});
// read at start and again on SIGHUP. A file that is missing serves no values (the game keeps
// its built-in defaults); one that does not parse keeps the values read before.
class RemoteValues {
public:
    explicit RemoteValues(std::string file) : _file(std::move(file)) {}
    // True when the file was read (or is absent); false when it was refused.
    bool Reload();
    nlohmann::json Values() const;
    const std::string& File() const { return _file; }

private:
    std::string _file;
    mutable std::shared_mutex _mutex;
    nlohmann::json _values = nlohmann::json::object();
};

}  // namespace lx::server
