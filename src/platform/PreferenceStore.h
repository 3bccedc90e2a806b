#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lx {

// The key/value store the game keeps its progress in: 32-bit integer and text entries.
// Reading an entry as the other type yields the default, as the engine's store does; a text
// that holds a whole decimal number reads as that number through GetInt.
//
// Batches: between BeginBatch() and the matching CommitBatch() every Save() is held back, and
// the outermost commit writes once. A purchase and its effect therefore reach the disk together
// or not at all. Batches nest; PreferenceBatch is the scoped form.
class PreferenceStore {
public:
    using Value = std::variant<int, std::string>;
    // Texts longer than this are refused by SetString (the old value stays).
    static constexpr size_t MaxTextBytes = 1u << 20;
    virtual ~PreferenceStore() = default;

    virtual int GetInt(const std::string& key, int defaultValue = 0) const;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // The text entry, or none when the key is absent or holds an integer.
    std::optional<std::string> GetStringOrNone(const std::string& key) const;
    virtual std::optional<Value> Get(const std::string& key) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    // False (and nothing stored) for a text above MaxTextBytes.
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Flushes to durable storage; false when the write failed (the previous copy stays and the
    // entries stay in memory for the next attempt). Inside a batch it only marks the batch
    // dirty and returns true; the outermost CommitBatch() reports the real outcome.
    bool Save();
    // Every key, sorted (for the support tool and state dumps).
    virtual std::vector<std::string> Keys() const = 0;
    // The entry as the last good copy on disk held it when the store was opened (none where
    // there is no such copy): where one entry of a readable save is unusable, its older honest
    // value beats the default.
    virtual std::optional<Value> BackupValue(const std::string&) const { return std::nullopt; }

    void BeginBatch() { ++_batchDepth; }
    // Ends one level; the outermost level writes once if anything asked to save meanwhile.
    // Returns the outcome of that write (true when nothing needed writing).
    bool CommitBatch();
    bool InBatch() const { return _batchDepth > 0; }

    // The outcome of the last write that reached the disk (or was refused): empty when it
    // succeeded, else a short reason for the player ("the disk is full").
    const std::string& SaveProblem() const { return _saveProblem; }
    // False when the store will not try again this run (a save it could not read).
    bool RetriesSaving() const { return _retriesSaving; }

    // The process-wide store. Until one is set, the first call opens the file store in the
    // player's data folder.
    static PreferenceStore& Instance();
    static void SetInstance(std::unique_ptr<PreferenceStore> store);

protected:
    // The real write, outside any batch.
    virtual bool Flush() = 0;
    void SetSaveProblem(std::string why, bool retries = true) {
        _saveProblem = std::move(why);
        _retriesSaving = retries;
    }
    // Setters call this so that a batch with writes but no explicit Save still commits them.
    void MarkChanged() { if (_batchDepth > 0) _batchDirty = true; }

private:
    int _batchDepth = 0;
    bool _batchDirty = false;
    std::string _saveProblem;
    bool _retriesSaving = true;
};

// Holds a batch open for its lifetime: construct before paying, let it go after the effect.
// Commit() may end it early and report the write's outcome.
class PreferenceBatch {
public:
    explicit PreferenceBatch(PreferenceStore& store = PreferenceStore::Instance()) : _store(&store) {
        _store->BeginBatch();
    }
    ~PreferenceBatch() { Commit(); }
    PreferenceBatch(const PreferenceBatch&) = delete;
    PreferenceBatch& operator=(const PreferenceBatch&) = delete;
    bool Commit() {
        if (!_store) return true;
        PreferenceStore* s = _store;
        _store = nullptr;
        return s->CommitBatch();
    }

private:
    PreferenceStore* _store;
};

}  // namespace lx
