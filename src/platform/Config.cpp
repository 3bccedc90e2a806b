/*
 * Holds one JSON document of settings and reads values from it by dotted path. Load takes the file
 * from the assets and lays an override over it; the first read triggers Load if nobody has called
 * it. The getters go through Find and return the caller's default when a value is absent or of the
 * wrong type, so a bad file costs a log line and not a failure.
 */
#include "platform/Config.h"

#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/Paths.h"

using nlohmann::json;

namespace lx {

namespace {
json g_doc;
bool g_loaded = false;

std::optional<json> ReadJsonFile(const std::string& path, bool mustExist) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        if (mustExist) LogError() << "config: " << path << " not found; the built-in defaults are used";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        LogError() << "config: " << path << " is not a file; the built-in defaults are used";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogError() << "config: cannot read " << path << "; the built-in defaults are used";
        return std::nullopt;
    }
    json doc;
    try {
        // Exceptions are off, so bad syntax comes back as a discarded value, which the check after
        // the try block catches.
        doc = json::parse(in, nullptr, false, /*ignore_comments=*/true);
    } catch (const std::exception& e) {  // a read error of the stream itself
        LogError() << "config: cannot read " << path << " (" << e.what() << "); the built-in defaults are used";
        return std::nullopt;
    }
    if (doc.is_discarded() || !doc.is_object()) {
        LogError() << "config: " << path << " is not a JSON object; ignored";
        return std::nullopt;
    }
    return doc;
}

// Objects merge key by key; anything else replaces.
void Overlay(json& base, const json& over) {
    for (auto& [k, v] : over.items()) {
        // Laying {"a": {"y": 3}} over {"a": {"x": 1, "y": 2}} gives x 1 and y 3. Arrays and null
        // replace the old value whole.
        if (v.is_object() && base.contains(k) && base[k].is_object()) Overlay(base[k], v);
        else base[k] = v;
    }
}
}  // namespace

void Config::Load(const std::optional<std::string>& overridePath) {
    json doc = ReadJsonFile(Paths::InAssets("config/lexorra.json"), true).value_or(json::object());
    std::string over = overridePath ? *overridePath : Paths::InData("config.json");
    // A missing file is logged only if the caller named it; the default one is optional. An
    // unreadable override leaves the asset values as they are.
    if (auto o = ReadJsonFile(over, overridePath.has_value())) Overlay(doc, *o);
    g_doc = std::move(doc);
    g_loaded = true;
}

void Config::LoadFromJson(const json& doc) {
    // Anything but an object becomes an empty one, so getters fall back to defaults. Marking it
    // loaded keeps All() from replacing it with the files.
    g_doc = doc.is_object() ? doc : json::object();
    g_loaded = true;
}

const json& Config::All() {
    if (!g_loaded) Load();
    return g_doc;
}

// Walks one key per dot: "a.b" looks up a, then b inside it. Array elements cannot be reached. The
// pointer leads into the shared document, so do not keep it across another load.
const json* Config::Find(const std::string& path) {
    const json* node = &All();
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
}

bool Config::GetBool(const std::string& path, bool defaultValue) {
    const json* v = Find(path);
    if (v && v->is_boolean()) return v->get<bool>();
    // Integers count as well: 0 is false, any other is true.
    if (v && v->is_number_integer()) return v->get<int64_t>() != 0;
    return defaultValue;
}

int Config::GetInt(const std::string& path, int defaultValue) {
    const json* v = Find(path);
    if (v && v->is_number_integer()) {
        int64_t n = v->get<int64_t>();
        // A number too large for int, such as 3000000000, gives the default and is not cut down;
        // so does 2.5, which is not an integer.
        if (n >= INT32_MIN && n <= INT32_MAX) return int(n);
    }
    return defaultValue;
}

double Config::GetDouble(const std::string& path, double defaultValue) {
    const json* v = Find(path);
    // Integers pass too, so a setting written as 2 reads as 2.0.
    return v && v->is_number() ? v->get<double>() : defaultValue;
}

std::string Config::GetString(const std::string& path, const std::string& defaultValue) {
    const json* v = Find(path);
    return v && v->is_string() ? v->get<std::string>() : defaultValue;
}

}  // namespace lx
