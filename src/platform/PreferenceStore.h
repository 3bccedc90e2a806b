#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lx {

// The key/value store the game keeps its progress in: 32-bit integer and text entries.
// Reading an entry as the other type yields the default, as the engine's store does.
class PreferenceStore {
public:
    using Value = std::variant<int, std::string>;
    virtual ~PreferenceStore() = default;

    virtual int GetInt(const std::string& key, int defaultValue = 0) const;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // The text entry, or none when the key is absent or holds an integer.
    std::optional<std::string> GetStringOrNone(const std::string& key) const;
    virtual std::optional<Value> Get(const std::string& key) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Flushes to durable storage; false when the write failed (the previous copy stays).
    virtual bool Save() = 0;
    // Every key, sorted (for the support tool and state dumps).
    virtual std::vector<std::string> Keys() const = 0;

    // The process-wide store. Until one is set, the first call opens the file store in the
    // player's data folder.
    static PreferenceStore& Instance();
    static void SetInstance(std::unique_ptr<PreferenceStore> store);
};

}  // namespace lx
