/*
 * Keeps integer and text preferences in a versioned JSON file and in a backup of the previous
 * save. Construction runs Load, which tries the main file first and the backup only if the main
 * one is missing or damaged, and records in _source where the entries came from. Flush consults
 * that record and refuses to write when a file existed but could not be read. Otherwise it writes
 * a temporary file, links the current file as the backup and renames the new one into place, in
 * that order.
 */
#include "platform/FilePreferenceStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace lx {

namespace {
constexpr const char* kFormat = "lexorra-preferences";
constexpr int kVersion = 1;

struct FileRead {
    enum { Missing, Ok, Error } state = Missing;
    std::string text;
    int err = 0;
};

// Tells a missing file (a new player) from one that exists but cannot be read.
FileRead ReadWhole(const std::string& path) {
    FileRead r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.err = errno;
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
        r.state = (r.err == ENOENT || r.err == ENOTDIR) ? FileRead::Missing : FileRead::Error;
        return r;
    }
    struct stat st {};
    // Opening a folder with O_RDONLY succeeds, so it has to be caught here; errno is not set in
    // that case and EISDIR stands in.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        r.err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        r.state = FileRead::Error;
        ::close(fd);
        return r;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.err = errno;
            r.state = FileRead::Error;
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        r.text.append(buf, size_t(n));
    }
    ::close(fd);
    r.state = FileRead::Ok;
    return r;
}

// Gives the end of the sentence LoadFile builds, as in "cannot be read: it is a folder, not a
// file."
std::string DescribeReadError(int err) {
    switch (err) {
        case EACCES:
        case EPERM: return "the game has no permission to read it";
        case EISDIR: return "it is a folder, not a file";
        case EIO: return "the disk reported a read error";
        default: return std::strerror(err);
    }
}

// write may take fewer bytes than asked: if 60 of 100 are taken, the next round starts at byte 60
// with 40 left. On false, errno still holds the reason.
bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

// "save.json" gives "." and "data/save.json" gives "data", so the result can always be opened or
// shown as a folder.
std::string FolderOf(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    return dir.empty() ? std::string(".") : dir.string();
}

// A rename survives a power cut only once the folder holding the name is flushed too. Failure is
// ignored, since the new file is already in place.
void SyncFolder(const std::string& file) {
    int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string Stamp() {
    DateTime now = WallClock::Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                  now.Minute(), now.Second());
    return stamp;
}

// A second damaged file within the same second gets "-1", then "-2", so an earlier copy is not
// replaced. The stamp follows the game's clock: 10:00:00 on 23 December 2026 gives
// "20261223-100000".
std::string FreeDamagedName(const std::string& file) {
    const std::string base = file + ".damaged-" + Stamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    return target;
}

// A key for the log: long encoded keys are cut, they only need to be recognisable.
std::string ShortKey(const std::string& key) { return key.size() > 48 ? key.substr(0, 48) + "..." : key; }
}  // namespace

FilePreferenceStore::FilePreferenceStore(std::string path, Mode mode) : _path(std::move(path)), _mode(mode) {
    Load();
}

// A bad envelope (format, version or entries object) fails the whole text and leaves `out`
// untouched. A bad entry is dropped alone and the rest still load. The three report pointers may
// be null; `dropped` gets shortened keys with reasons for the log, `droppedKeys` the full keys
// needed for lookup in the backup.
bool FilePreferenceStore::Parse(const std::string& text, Entries& out, std::string* error,
                                std::vector<std::string>* dropped, std::vector<std::string>* droppedKeys) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    auto fmt = doc.find("format");
    if (fmt == doc.end() || !fmt->is_string() || fmt->get_ref<const std::string&>() != kFormat)
        return fail("unknown format");
    auto ver = doc.find("version");
    if (ver == doc.end() || !ver->is_number_integer() || ver->get<int64_t>() != kVersion)
        return fail("unknown version");
    auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_object()) return fail("no entries");
    Entries parsed;
    auto drop = [&](const std::string& key, const char* why) {
        if (dropped) dropped->push_back(ShortKey(key) + " (" + why + ")");
        if (droppedKeys) droppedKeys->push_back(key);
    };
    for (auto& [key, value] : entries->items()) {
        if (key.size() > MaxTextBytes) {
            drop(key, "key too long");
        } else if (value.is_string()) {
            if (value.get_ref<const std::string&>().size() > MaxTextBytes) drop(key, "text too long");
            else parsed.emplace(key, value.get<std::string>());
        } else if (value.is_number_unsigned()) {
            // Unsigned values are tested before the general integer case, which would also match
            // them. Read as int64_t, 18446744073709551615 would wrap to -1 and pass the range
            // check.
            if (value.get<uint64_t>() > uint64_t(INT_MAX)) drop(key, "integer out of range");
            else parsed.emplace(key, int(value.get<uint64_t>()));
        } else if (value.is_number_integer()) {
            int64_t v = value.get<int64_t>();
            if (v < INT_MIN || v > INT_MAX) drop(key, "integer out of range");
            else parsed.emplace(key, int(v));
        } else if (value.is_number_float()) {
            double d = value.get<double>();
            // 3.0 is accepted as 3, while 2.5 is dropped rather than rounded. The range test must
            // come before the cast, because converting an out-of-range double to int is undefined.
            if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) parsed.emplace(key, int(d));
            else drop(key, "not a whole number");
        } else {
            drop(key, value.is_boolean() ? "a boolean" : value.is_null() ? "null" : "not a number or text");
        }
    }
    out = std::move(parsed);
    return true;
}

std::string FilePreferenceStore::Serialize(const Entries& entries) {
    // Starting from an object makes an empty store write {}; a default json value would be written
    // as null, which Parse rejects as "no entries".
    json e = json::object();
    for (auto& [key, value] : entries) {
        if (std::holds_alternative<int>(value)) e[key] = std::get<int>(value);
        else e[key] = std::get<std::string>(value);
    }
    json doc = {{"format", kFormat}, {"version", kVersion}, {"entries", std::move(e)}};
    // Invalid UTF-8 in a key or text must not make the whole store unwritable; such bytes are
    // escaped as U+FFFD rather than throwing.
    return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string FilePreferenceStore::DescribeWriteError(int err, const std::string& folder) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return "The disk is full.";
        case EROFS: return "The disk is read-only.";
        case EACCES:
        case EPERM: return "The game may not write in its save folder " + folder + ".";
        case ENOENT:
        case ENOTDIR: return "The save folder " + folder + " does not exist and cannot be created.";
        case EIO: return "The disk reported a write error.";
        default: return std::string("The disk reported an error: ") + std::strerror(err) + ".";
    }
}

// Renaming frees the main path, so the next Flush finds nothing there to link and the damaged file
// does not replace the good backup.
void FilePreferenceStore::MoveAside(const std::string& file) {
    if (_mode == Mode::ReadOnly) return;
    std::string target = FreeDamagedName(file);
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) LogError() << "preferences: cannot move damaged " << file << " aside: " << ec.message();
    else LogError() << "preferences: damaged file moved to " << target;
}

void FilePreferenceStore::CopyAside(const std::string& file, const std::string& text) {
    if (_mode == Mode::ReadOnly) return;
    std::string target = FreeDamagedName(file);
    // O_EXCL makes the open fail if the name was taken since FreeDamagedName looked, instead of
    // overwriting that file.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (ok) LogError() << "preferences: the file as found is kept as " << target;
    else LogError() << "preferences: cannot keep a copy of " << file << " as " << target << ": " << std::strerror(errno);
}

// Loads one file into _entries and sets _source, except when the file is missing or damaged: then
// _source stays as it was and Load can go on to the backup.
FilePreferenceStore::FileState FilePreferenceStore::LoadFile(const std::string& file, Source asSource) {
    FileRead r = ReadWhole(file);
    if (r.state == FileRead::Missing) return FileState::Missing;
    if (r.state == FileRead::Error) {
        // Flush checks this state and refuses to save, so progress that may still be intact on
        // disk is not overwritten.
        _source = Source::Unreadable;
        _readProblem = "Your saved progress in " + file + " cannot be read: " + DescribeReadError(r.err) + ".";
        LogError() << "preferences: cannot read " << file << ": " << std::strerror(r.err)
                   << "; the game will not save over it";
        return FileState::Unreadable;
    }
    std::string why;
    std::vector<std::string> dropped, droppedKeys;
    if (!Parse(r.text, _entries, &why, &dropped, &droppedKeys)) {
        LogError() << "preferences: " << file << " is damaged (" << why << ")";
        MoveAside(file);
        return FileState::Damaged;
    }
    _source = asSource;
    if (!dropped.empty()) {
        for (auto& d : dropped) LogError() << "preferences: dropped entry " << d << " from " << file;
        // The next Flush writes only the entries that were kept, so the text as read is preserved
        // first, dropped entries included.
        CopyAside(file, r.text);
        _dropped.insert(_dropped.end(), dropped.begin(), dropped.end());
    }
    if (asSource == Source::Main) LoadBackupEntries(droppedKeys);
    return FileState::Loaded;
}

// Fills _backup for BackupValue and restores the entries dropped from the main file. A dropped key
// that the backup lacks stays absent.
void FilePreferenceStore::LoadBackupEntries(const std::vector<std::string>& droppedKeys) {
    _backup.clear();
    FileRead r = ReadWhole(BackupPath());
    if (r.state != FileRead::Ok || !Parse(r.text, _backup)) {
        _backup.clear();  // no backup (a new save) or none usable: the defaults stand
        return;
    }
    for (const std::string& key : droppedKeys) {
        auto it = _backup.find(key);
        if (it == _backup.end()) continue;
        _entries[key] = it->second;
        LogError() << "preferences: entry " << ShortKey(key) << " taken from the last good copy " << BackupPath();
    }
}

// Answers from the backup as it was at load; Flush does not refresh it. It has nothing when the
// entries themselves came from the backup, since _backup is filled only after the main file loads.
std::optional<PreferenceStore::Value> FilePreferenceStore::BackupValue(const std::string& key) const {
    auto it = _backup.find(key);
    if (it == _backup.end()) return std::nullopt;
    return it->second;
}

void FilePreferenceStore::Load() {
    if (_mode == Mode::Normal) {
        std::error_code ec;
        fs::remove(_path + ".tmp", ec);  // left by an interrupted Save; never the current state
    }
    _entries.clear();
    _dropped.clear();
    _backup.clear();
    _source = Source::Empty;
    const FileState main = LoadFile(_path, Source::Main);
    // An unreadable main file ends the search too: loading the backup would overwrite _source and
    // so lift the ban on saving.
    if (main == FileState::Loaded || main == FileState::Unreadable) return;
    const FileState bak = LoadFile(BackupPath(), Source::Backup);
    if (bak == FileState::Loaded) LogError() << "preferences: using the last good copy " << BackupPath();
    if (bak == FileState::Loaded || bak == FileState::Unreadable) return;
    if (main == FileState::Damaged)
        LogError() << "preferences: no usable save left in " << FolderOf(_path)
                   << "; starting a new one (the damaged copies are kept beside it)";
}

// Counts every attempt in _saves, failed ones included. Until the final rename succeeds, the main
// file keeps its old content.
bool FilePreferenceStore::Flush() {
    ++_saves;
    auto fail = [&](const std::string& why, const std::string& detail, bool retries = true) {
        // A repeated failure with the same message is logged once, which is why the comparison
        // comes before SetSaveProblem stores the new one.
        if (why != SaveProblem()) LogError() << "preferences: not saved: " << detail;
        SetSaveProblem(why, retries);
        return false;
    };
    if (_mode == Mode::ReadOnly) return fail("The save was opened read-only.", "opened read-only", false);
    if (_source == Source::Unreadable)
        return fail(_readProblem, _readProblem + " The game does not save over it.", false);
    const std::string folder = FolderOf(_path);
    const std::string text = Serialize(_entries);
    const std::string tmp = _path + ".tmp";
    // The mode here applies only when the file is created; the fchmod below also covers a
    // temporary file that already existed.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        int err = errno;
        return fail(DescribeWriteError(err, folder), "cannot write " + tmp + ": " + std::strerror(err));
    }
    ::fchmod(fd, 0600);
    // The data must reach the disk before the rename, or a power cut could leave the main name
    // pointing at an incomplete file.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Kept now because close and unlink may change errno.
    int err = errno;
    if (_injectedWriteError) ok = false, err = _injectedWriteError;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(DescribeWriteError(err, folder), "writing " + tmp + " failed: " + std::strerror(err));
    }
    // Keep the current file as the last good copy. A hard link means there is never a moment
    // without a main file.
    const std::string bakTmp = BackupPath() + ".tmp";
    ::unlink(bakTmp.c_str());
    // link fails if its target exists, hence the unlink before it, and the rename then swaps the
    // backup in one step. With no main file, as on a first save or after a damaged one was moved
    // aside, link fails and any existing backup stays.
    if (::link(_path.c_str(), bakTmp.c_str()) == 0) ::rename(bakTmp.c_str(), BackupPath().c_str());
    if (::rename(tmp.c_str(), _path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return fail(DescribeWriteError(err, folder), "cannot replace " + _path + ": " + std::strerror(err));
    }
    SyncFolder(_path);
    if (!SaveProblem().empty()) LogInfo() << "preferences: saved again";
    SetSaveProblem("");
    return true;
}

}  // namespace lx
