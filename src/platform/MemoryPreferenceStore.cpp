/*
 * Implements preference access on an in-memory map, calling MarkChanged after each accepted
 * change.
 */
#include "platform/MemoryPreferenceStore.h"

#include "platform/Log.h"

namespace lx {

std::optional<PreferenceStore::Value> MemoryPreferenceStore::Get(const std::string& key) const {
    auto it = _entries.find(key);
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}
void MemoryPreferenceStore::SetInt(const std::string& key, int value) {
    // Replaces whatever was stored under the key, text included.
    _entries[key] = value;
    MarkChanged();
}
bool MemoryPreferenceStore::SetString(const std::string& key, const std::string& value) {
    // Checked before the map is touched, so a refused text leaves the old value in place. The
    // logged key is cut to 64 bytes because it may itself be the oversized part.
    if (value.size() > MaxTextBytes || key.size() > MaxTextBytes) {
        LogError() << "preferences: refused a text of " << value.size() << " bytes for " << key.substr(0, 64)
                   << " (limit " << MaxTextBytes << ")";
        return false;
    }
    _entries[key] = value;
    MarkChanged();
    return true;
}
bool MemoryPreferenceStore::HasKey(const std::string& key) const { return _entries.count(key) != 0; }
void MemoryPreferenceStore::DeleteKey(const std::string& key) {
    // Deleting an absent key is not a change.
    if (_entries.erase(key)) MarkChanged();
}
void MemoryPreferenceStore::DeleteAll() {
    _entries.clear();
    MarkChanged();
}

std::vector<std::string> MemoryPreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_entries.size());
    // std::map iterates in key order, so the result is sorted.
    for (auto& [k, v] : _entries) keys.push_back(k);
    return keys;
}

}  // namespace lx
