// The preference-file loader on hostile files: parsing never crashes, accepted files write
// back to the same entries, and opening such a file as the store never throws.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FilePreferenceStore.h"
#include "platform/Log.h"

using namespace lx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        Log::SetQuiet(true);
        Log::SetSink([](Log::Level, const std::string&) {});
        std::string d = "/dev/shm/lexorra-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        std::atexit([] { std::filesystem::remove_all("/dev/shm/lexorra-fuzz-" + std::to_string(::getpid())); });
        return d;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    FilePreferenceStore::Entries entries;
    if (FilePreferenceStore::Parse(text, entries)) {
        FilePreferenceStore::Entries again;
        if (!FilePreferenceStore::Parse(FilePreferenceStore::Serialize(entries), again) || again != entries) std::abort();
    }

    // The whole load path, with the damaged-file handling.
    const std::string path = dir + "/preferences.json";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(path, std::ios::binary) << text;
    FilePreferenceStore store(path);
    if ((store.LoadedFrom() == FilePreferenceStore::Source::Main) != FilePreferenceStore::Parse(text, entries)) std::abort();
    return 0;
}
