/*
 * Loads a JSON object from disk and hands out copies of it, swapping the whole document under the
 * lock so readers see either the old values or the new.
 */
#include "services/RemoteValues.h"

#include "ServerLog.h"

#include <fstream>
#include <mutex>

namespace lx::server {

bool RemoteValues::Reload() {
    std::ifstream in(_file);
    nlohmann::json doc = nlohmann::json::object();
    if (in) {
        doc = nlohmann::json::parse(in, nullptr, false);
        // A syntax error gives a discarded value, not an exception, so this one check refuses it
        // along with valid JSON such as [1].
        if (!doc.is_object()) {
            LogError("remote configuration refused, previous values kept", {{"file", _file}});
            return false;
        }
    }
    std::unique_lock lock(_mutex);
    _values = std::move(doc);
    LogInfo("remote configuration loaded", {{"file", _file}, {"keys", _values.size()}});
    return true;
}

nlohmann::json RemoteValues::Values() const {
    std::shared_lock lock(_mutex);
    return _values;
}

}  // namespace lx::server
