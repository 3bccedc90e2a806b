#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "state/GlobalData.h"

namespace lx::test {

// A folder removed when the test ends.
struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lexorra-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A whole file as bytes (empty when it cannot be read).
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Captures log lines for the life of the object.
struct LogCapture {
    std::vector<std::pair<Log::Level, std::string>> lines;
    LogCapture() {
        Log::SetSink([this](Log::Level level, const std::string& line) { lines.emplace_back(level, line); });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    int Count(const std::string& text) const {
        int n = 0;
        for (auto& [level, line] : lines) n += line == text;
        return n;
    }
    bool AnyErrorContaining(const std::string& part) const {
        for (auto& [level, line] : lines)
            if (level == Log::Level::Error && line.find(part) != std::string::npos) return true;
        return false;
    }
};

// A fresh process's view of GlobalData over an in-memory store.
class GlobalDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto store = std::make_unique<MemoryPreferenceStore>();
        mem = store.get();
        PreferenceStore::SetInstance(std::move(store));
        Config::LoadFromJson({{"developer", {{"developerMode", false}}}});
        Log::SetQuiet(true);
        GlobalData::ResetRuntime();
    }
    void TearDown() override {
        GlobalData::ResetRuntime();
        PreferenceStore::SetInstance(nullptr);
    }
    // What the game sees after a restart: same store, empty caches.
    void Restart() { GlobalData::ResetRuntime(); }
    MemoryPreferenceStore* mem = nullptr;
};

}  // namespace lx::test
