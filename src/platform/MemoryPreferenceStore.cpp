#include "platform/MemoryPreferenceStore.h"

namespace lx {

std::optional<PreferenceStore::Value> MemoryPreferenceStore::Get(const std::string& key) const {
    auto it = _entries.find(key);
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}
void MemoryPreferenceStore::SetInt(const std::string& key, int value) { _entries[key] = value; }
void MemoryPreferenceStore::SetString(const std::string& key, const std::string& value) { _entries[key] = value; }
bool MemoryPreferenceStore::HasKey(const std::string& key) const { return _entries.count(key) != 0; }
void MemoryPreferenceStore::DeleteKey(const std::string& key) { _entries.erase(key); }
void MemoryPreferenceStore::DeleteAll() { _entries.clear(); }

std::vector<std::string> MemoryPreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_entries.size());
    for (auto& [k, v] : _entries) keys.push_back(k);
    return keys;
}

}  // namespace lx
