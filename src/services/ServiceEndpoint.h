#pragma once
#include <map>
#include <string>

namespace lx {

// Where the game's own services live: the backend's scheme, host and port from the
// configuration (backend.*), unless a service names its own address.
class ServiceEndpoint {
public:
    // "<scheme>://<host>:<port><path>"; `overrideKey` names a configuration entry that, when set,
    // replaces the whole address.
    static std::string Url(const std::string& path, const std::string& overrideKey = "");
    // The game's server key as HTTP Basic credentials (user = key, empty password).
    static std::map<std::string, std::string> AuthHeaders();
};

}  // namespace lx
