#pragma once
#include "platform/MemoryPreferenceStore.h"

namespace lx {

// The player's store on disk, one JSON file. Save() is crash-safe: the new contents go to a
// temporary file that is fsynced and renamed over the old one, then the folder is fsynced, so
// a crash at any point leaves either the old or the new file. The file before the last Save is
// kept as "<file>.bak". A file that does not parse is moved aside as
// "<file>.damaged-<time>" and the last good copy is used instead; a damaged store never stops
// the game. Files are created readable by their owner only (0600).
class FilePreferenceStore : public MemoryPreferenceStore {
public:
    static constexpr const char* DefaultFileName = "preferences.json";

    explicit FilePreferenceStore(std::string path);
    // (Save comes from PreferenceStore; Flush is the write.)

    const std::string& Path() const { return _path; }
    std::string BackupPath() const { return _path + ".bak"; }
    // Where Load() found the entries: the main file, the backup, or nothing (a new store).
    enum class Source { Main, Backup, Empty };
    Source LoadedFrom() const { return _source; }

    // The file format, exposed for the fuzzer and the tests. Parse is all-or-nothing: any
    // entry that is neither a 32-bit integer nor a text makes the whole file damaged.
    static bool Parse(const std::string& text, Entries& out, std::string* error = nullptr);
    static std::string Serialize(const Entries& entries);

protected:
    bool Flush() override;

private:
    void Load();
    void MoveAside(const std::string& file);
    std::string _path;
    Source _source = Source::Empty;
};

}  // namespace lx
