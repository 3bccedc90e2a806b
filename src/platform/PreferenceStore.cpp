/*
 * Implements the type conversion, batching and process-wide access that sit on top of a concrete
 * store. The getters go through the virtual Get, and Save and CommitBatch both end in the virtual
 * Flush, so a store supplies the raw access and the write. Instance and SetInstance share one
 * owning slot.
 */
#include "platform/PreferenceStore.h"

#include <cctype>
#include <charconv>

#include "platform/FilePreferenceStore.h"
#include "platform/Paths.h"

namespace lx {

namespace {
std::unique_ptr<PreferenceStore>& Slot() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

// A text that is a whole 32-bit decimal number (blanks around it allowed), as hand-edited or
// older saves hold them ("28" for 28).
std::optional<int> NumberInText(std::string_view t) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Requiring the parse to reach the end rejects "28x", and the error code rejects values that
    // overflow an int. Either way GetInt falls back to its default.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}
}  // namespace

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    auto v = Get(key);
    if (!v) return defaultValue;
    if (std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return NumberInText(std::get<std::string>(*v)).value_or(defaultValue);
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto v = GetStringOrNone(key);
    return v ? *v : defaultValue;
}

std::optional<std::string> PreferenceStore::GetStringOrNone(const std::string& key) const {
    auto v = Get(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return std::nullopt;
}

bool PreferenceStore::Save() {
    if (_batchDepth > 0) {
        _batchDirty = true;
        return true;
    }
    return Flush();
}

bool PreferenceStore::CommitBatch() {
    if (_batchDepth == 0) return true;  // unmatched commit: nothing open
    if (--_batchDepth > 0) return true;
    if (!_batchDirty) return true;
    // Cleared before the write, so a failed Flush is not repeated by a later empty batch; another
    // Save or change has to ask again.
    _batchDirty = false;
    return Flush();
}

PreferenceStore& PreferenceStore::Instance() {
    auto& s = Slot();
    if (!s) s = std::make_unique<FilePreferenceStore>(Paths::InData(FilePreferenceStore::DefaultFileName));
    return *s;
}

// Replacing the store destroys the old one, so references from Instance() and open batches on it
// must be gone by then. Passing null makes the next Instance() open the file store.
void PreferenceStore::SetInstance(std::unique_ptr<PreferenceStore> store) { Slot() = std::move(store); }

}  // namespace lx
