#pragma once
#include <map>

#include "platform/PreferenceStore.h"

namespace lx {

// A store that lives in memory only: unit tests and the base of the file store.
class MemoryPreferenceStore : public PreferenceStore {
public:
    using Entries = std::map<std::string, Value>;
    MemoryPreferenceStore() = default;
    explicit MemoryPreferenceStore(Entries entries) : _entries(std::move(entries)) {}

    std::optional<Value> Get(const std::string& key) const override;
    void SetInt(const std::string& key, int value) override;
    bool SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    std::vector<std::string> Keys() const override;

    const Entries& AllEntries() const { return _entries; }
    // Writes that reached Flush (a batch counts once).
    int SaveCount() const { return _saves; }

protected:
    bool Flush() override { ++_saves; return true; }
    Entries _entries;
    int _saves = 0;
};

}  // namespace lx
