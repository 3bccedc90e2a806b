#include "platform/PreferenceStore.h"

#include "platform/FilePreferenceStore.h"
#include "platform/Paths.h"

namespace lx {

namespace {
std::unique_ptr<PreferenceStore>& Slot() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}
}  // namespace

int PreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    auto v = Get(key);
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return defaultValue;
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

PreferenceStore& PreferenceStore::Instance() {
    auto& s = Slot();
    if (!s) s = std::make_unique<FilePreferenceStore>(Paths::InData(FilePreferenceStore::DefaultFileName));
    return *s;
}

void PreferenceStore::SetInstance(std::unique_ptr<PreferenceStore> store) { Slot() = std::move(store); }

}  // namespace lx
