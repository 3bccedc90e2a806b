#pragma once
#include <vector>

#include "platform/MemoryPreferenceStore.h"

namespace lx {

// The player's store on disk, one JSON file. Save() is crash-safe: the new contents go to a
// temporary file that is fsynced and renamed over the old one, then the folder is fsynced, so
// a crash at any point leaves either the old or the new file. The file before the last Save is
// kept as "<file>.bak". Files are created readable by their owner only (0600).
//
// Reading salvages: an entry of the wrong type (or a text above MaxTextBytes) is dropped alone,
// logged, and the file as found is copied to "<file>.damaged-<time>". Only a file that is not
// the format at all is moved aside and the backup used; only when both are unusable does the
// store start empty. A file that exists but cannot be read (permissions, I/O error) is not
// damage: nothing is moved, and the store refuses to save over it for the rest of the run.
// An entry dropped from a readable main file takes its value from the backup when the backup
// holds a good one; the backup's entries stay at hand (BackupValue) for values that only a
// higher layer can judge, such as a protected entry that no longer decodes.
class FilePreferenceStore : public MemoryPreferenceStore {
public:
    static constexpr const char* DefaultFileName = "preferences.json";
    // ReadOnly never touches the folder (no set-aside, no cleanup) and refuses to save.
    enum class Mode { Normal, ReadOnly };

    explicit FilePreferenceStore(std::string path, Mode mode = Mode::Normal);

    const std::string& Path() const { return _path; }
    std::string BackupPath() const { return _path + ".bak"; }
    // Where Load() found the entries: the main file, the backup, nothing (a new store), or
    // nowhere because a file could not be read.
    enum class Source { Main, Backup, Empty, Unreadable };
    Source LoadedFrom() const { return _source; }
    // Set when LoadedFrom() is Unreadable: which file and why, in words a player understands.
    const std::string& ReadProblem() const { return _readProblem; }
    // Keys dropped while reading because their value was of no type the store holds.
    const std::vector<std::string>& DroppedEntries() const { return _dropped; }
    std::optional<Value> BackupValue(const std::string& key) const override;

    // The file format, exposed for the fuzzer and the tests. False only for text that is not
    // the format at all; entries of the wrong type are left out of `out` and named in
    // `dropped`. Integral JSON numbers within 32 bits are integers; so are whole floats (28.0).
    // `droppedKeys` gets the dropped entries' keys as they are (for the backup look-up).
    static bool Parse(const std::string& text, Entries& out, std::string* error = nullptr,
                      std::vector<std::string>* dropped = nullptr, std::vector<std::string>* droppedKeys = nullptr);
    static std::string Serialize(const Entries& entries);

    // Tests and the harness: every later write fails at the write step with this errno, as a
    // full or read-only disk would make it (0 ends it).
    static void InjectWriteError(int err) { _injectedWriteError = err; }

    // errno of a failed write as the player reads it ("the disk is full").
    static std::string DescribeWriteError(int err, const std::string& folder);

protected:
    bool Flush() override;

private:
    void Load();
    enum class FileState { Missing, Loaded, Damaged, Unreadable };
    // Loaded (possibly salvaged) sets _source to asSource; Unreadable sets it to Unreadable.
    FileState LoadFile(const std::string& file, Source asSource);
    void MoveAside(const std::string& file);
    void CopyAside(const std::string& file, const std::string& text);
    // After the main file loaded: reads the backup and fills the entries dropped from the main
    // file that it holds good values for.
    void LoadBackupEntries(const std::vector<std::string>& droppedKeys);
    std::string _path;
    Mode _mode;
    Source _source = Source::Empty;
    std::string _readProblem;
    std::vector<std::string> _dropped;
    Entries _backup;  // the backup's entries as they were when the store was opened
    static inline int _injectedWriteError = 0;
};

}  // namespace lx
