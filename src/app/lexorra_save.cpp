// lexorra-save: prints and edits a player's save for support and QA, through the same store
// and codec as the game, so what it writes the game reads.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/FilePreferenceStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SaveFolderLock.h"
#include "state/GlobalData.h"
#include "state/PreferenceStoreExtensions.h"
#include "state/SafeInt.h"

using nlohmann::json;
using namespace lx;

namespace {
constexpr const char* kUsage =
    "usage: lexorra-save [--data-dir DIR] dump [--raw]\n"
    "       lexorra-save [--data-dir DIR] get KEY\n"
    "       lexorra-save [--data-dir DIR] set KEY VALUE [--int] [--protected]\n"
    "       lexorra-save [--data-dir DIR] delete KEY\n";

int Usage(const std::string& why) {
    std::cerr << "lexorra-save: " << why << "\n" << kUsage;
    return 2;
}

json PlainValue(const PreferenceStore::Value& v) {
    if (std::holds_alternative<int>(v)) return std::get<int>(v);
    return std::get<std::string>(v);
}

// The key name of a protected entry, or none for a plain key.
std::optional<std::string> ProtectedName(const std::string& storedKey) {
    try {
        return SerializationExtensions::Deserialize<std::string>(storedKey);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A protected value as the game reads it: a tamper-evident number shows its value (0 when its
// guard fails), anything else its JSON.
json DecodedValue(const PreferenceStore::Value& stored) {
    if (!std::holds_alternative<std::string>(stored)) return json{{"error", "protected entry is not text"}};
    const auto& text = std::get<std::string>(stored);
    if (text.empty()) return nullptr;
    try {
        json j = SerializationExtensions::Deserialize<json>(text);
        if (j.is_object() && j.size() == 3 && j.contains("v") && j.contains("m") && j.contains("g")) {
            try {
                return j.get<SafeInt>().Value();
            } catch (const std::exception&) {
            }
        }
        return j;
    } catch (const std::exception& e) {
        return json{{"error", std::string("does not decode: ") + e.what()}};
    }
}

bool ParseStrictInt(const std::string& text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

void Print(const json& j) { std::cout << j.dump(2) << "\n"; }

// Tells the reader what it is looking at when the save was not read from the main file.
// Returns false when nothing could be read at all.
bool ReportSource(const FilePreferenceStore& store) {
    for (const std::string& d : store.DroppedEntries())
        std::cerr << "lexorra-save: entry dropped while reading: " << d << "\n";
    switch (store.LoadedFrom()) {
        case FilePreferenceStore::Source::Main: return true;
        case FilePreferenceStore::Source::Backup:
            std::cerr << "lexorra-save: " << store.Path() << " is damaged; showing the backup " << store.BackupPath()
                      << "\n";
            return true;
        case FilePreferenceStore::Source::Unreadable:
            std::cerr << "lexorra-save: " << store.ReadProblem() << "\n";
            return false;
        case FilePreferenceStore::Source::Empty: break;
    }
    std::error_code ec;
    if (std::filesystem::exists(store.Path(), ec) || std::filesystem::exists(store.BackupPath(), ec))
        std::cerr << "lexorra-save: neither " << store.Path() << " nor its backup is a readable save\n";
    else
        std::cerr << "lexorra-save: no save in " << std::filesystem::path(store.Path()).parent_path().string() << "\n";
    return false;
}

int Saved(PreferenceStore& store) {
    if (store.Save()) return 0;
    std::cerr << "lexorra-save: not saved: " << store.SaveProblem() << "\n";
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    std::vector<std::string> args;
    std::optional<std::string> dataDir;
    bool raw = false, asInt = false, isProtected = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
            if (a == "--data-dir") {
                if (++i >= argc) return Usage("--data-dir needs a folder");
                dataDir = argv[i];
            } else {
                dataDir = a.substr(std::string("--data-dir=").size());
            }
            // An empty name would fall back to the player's real save.
            if (dataDir->empty()) return Usage("--data-dir wants a folder, got an empty name");
        } else if (a == "--raw") raw = true;
        else if (a == "--int") asInt = true;
        else if (a == "--protected") isProtected = true;
        else if (a == "--help" || a == "-h") { std::cout << kUsage; return 0; }
        else if (a.size() > 2 && a.rfind("--", 0) == 0) return Usage("unknown option " + a);
        else args.push_back(a);
    }
    if (args.empty()) return Usage("no command");
    const std::string& cmd = args[0];
    const bool reads = cmd == "dump" || cmd == "get";
    // Only set may start a save in a new folder; anything else on a missing one is a typo.
    if (std::error_code ec; dataDir && cmd != "set" && !std::filesystem::is_directory(*dataDir, ec)) {
        std::cerr << "lexorra-save: no folder " << *dataDir << "\n";
        return 1;
    }
    // Reading never creates the folder; only the commands that change the save may tidy it
    // (set damaged files aside, remove a stale temporary file).
    std::string file;
    if (dataDir && reads) file = *dataDir + "/" + FilePreferenceStore::DefaultFileName;
    else {
        if (dataDir) Paths::SetDataDir(*dataDir);
        file = Paths::InData(FilePreferenceStore::DefaultFileName);
        // A running game keeps its own copy and would write over the change at its next save.
        if (std::string why; !SaveFolderLock::Acquire(Paths::DataDir(), why)) {
            std::cerr << "lexorra-save: " << why << "; close it first\n";
            return 1;
        }
    }
    FilePreferenceStore store(file, reads ? FilePreferenceStore::Mode::ReadOnly : FilePreferenceStore::Mode::Normal);

    if (cmd == "dump") {
        if (args.size() != 1) return Usage("dump takes no arguments");
        if (!ReportSource(store)) return 1;
        json plain = json::object(), prot = json::object();
        for (const auto& [key, value] : store.AllEntries()) {
            if (!raw) {
                if (auto name = ProtectedName(key)) {
                    prot[*name] = DecodedValue(value);
                    continue;
                }
            }
            plain[key] = PlainValue(value);
        }
        json out = {{"plain", plain}};
        if (!raw) out["protected"] = prot;
        Print(out);
        return 0;
    }
    if (cmd == "get") {
        if (args.size() != 2) return Usage("get takes one KEY");
        if (!ReportSource(store)) return 1;
        const std::string& key = args[1];
        if (auto v = store.Get(PreferenceStoreExtensions::EncodedKey(key))) { Print(DecodedValue(*v)); return 0; }
        if (auto v = store.Get(key)) { Print(PlainValue(*v)); return 0; }
        std::cerr << "lexorra-save: no entry " << key << "\n";
        return 1;
    }
    if (store.LoadedFrom() == FilePreferenceStore::Source::Unreadable) {
        std::cerr << "lexorra-save: " << store.ReadProblem() << " Nothing changed.\n";
        return 1;
    }
    if (cmd == "set") {
        if (args.size() != 3) return Usage("set takes KEY VALUE");
        const std::string& key = args[1];
        const std::string& value = args[2];
        int n = 0;
        if (asInt && !ParseStrictInt(value, n)) return Usage("not a 32-bit integer: " + value);
        if (!asInt && value.size() > PreferenceStore::MaxTextBytes)
            return Usage("a text of at most " + std::to_string(PreferenceStore::MaxTextBytes) + " bytes, got " +
                         std::to_string(value.size()));
        // A plain entry named like a protected one would sit beside it, and the game would never
        // read it.
        if (!isProtected && (GlobalData::IsProtectedKey(key) || store.HasKey(PreferenceStoreExtensions::EncodedKey(key)))) {
            std::cerr << "lexorra-save: " << key << " is a protected entry; set it with --protected\n";
            return 2;
        }
        if (isProtected) {
            // The game keeps protected numbers as tamper-evident integers.
            if (asInt) PreferenceStoreExtensions::SetToStore(SafeInt(n), key, store);
            else PreferenceStoreExtensions::SetToStore(value, key, store);
        } else if (asInt) store.SetInt(key, n);
        else store.SetString(key, value);
        return Saved(store);
    }
    if (cmd == "delete") {
        if (args.size() != 2) return Usage("delete takes one KEY");
        const std::string& key = args[1];
        const std::string encoded = PreferenceStoreExtensions::EncodedKey(key);
        bool found = store.HasKey(encoded) || store.HasKey(key);
        if (!found) {
            std::cerr << "lexorra-save: no entry " << key << "\n";
            return 1;
        }
        store.DeleteKey(encoded);
        store.DeleteKey(key);
        return Saved(store);
    }
    return Usage("unknown command " + cmd);
}
