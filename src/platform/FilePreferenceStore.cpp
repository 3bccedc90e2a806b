#include "platform/FilePreferenceStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace lx {

namespace {
constexpr const char* kFormat = "lexorra-preferences";
constexpr int kVersion = 1;

// nullopt when the file does not exist; an unreadable existing file reads as damaged text.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("\x01unreadable");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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

void SyncFolder(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

FilePreferenceStore::FilePreferenceStore(std::string path) : _path(std::move(path)) { Load(); }

bool FilePreferenceStore::Parse(const std::string& text, Entries& out, std::string* error) {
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
    for (auto& [key, value] : entries->items()) {
        if (value.is_string()) {
            parsed.emplace(key, value.get<std::string>());
        } else if (value.is_number_integer()) {
            // Unsigned values above INT64_MAX are number_unsigned and also is_number_integer.
            if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT_MAX))
                return fail("integer out of range: " + key);
            int64_t v = value.get<int64_t>();
            if (v < INT_MIN || v > INT_MAX) return fail("integer out of range: " + key);
            parsed.emplace(key, int(v));
        } else {
            return fail("bad entry: " + key);
        }
    }
    out = std::move(parsed);
    return true;
}

std::string FilePreferenceStore::Serialize(const Entries& entries) {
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

void FilePreferenceStore::MoveAside(const std::string& file) {
    DateTime now = WallClock::Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                  now.Minute(), now.Second());
    std::string target = file + ".damaged-" + stamp;
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec); ++n) target = file + ".damaged-" + stamp + "-" + std::to_string(n);
    fs::rename(file, target, ec);
    if (ec) LogError() << "preferences: cannot move damaged " << file << " aside: " << ec.message();
    else LogError() << "preferences: damaged file moved to " << target;
}

void FilePreferenceStore::Load() {
    std::error_code ec;
    fs::remove(_path + ".tmp", ec);  // left by an interrupted Save; never the current state
    _entries.clear();
    _source = Source::Empty;
    std::string why;
    if (auto main = ReadWhole(_path)) {
        if (Parse(*main, _entries, &why)) {
            _source = Source::Main;
            return;
        }
        LogError() << "preferences: " << _path << " is damaged (" << why << ")";
        MoveAside(_path);
    }
    if (auto bak = ReadWhole(BackupPath())) {
        if (Parse(*bak, _entries, &why)) {
            _source = Source::Backup;
            LogError() << "preferences: using the last good copy " << BackupPath();
            return;
        }
        LogError() << "preferences: " << BackupPath() << " is damaged too (" << why << ")";
        MoveAside(BackupPath());
    }
}

bool FilePreferenceStore::Flush() {
    ++_saves;
    const std::string text = Serialize(_entries);
    const std::string tmp = _path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogError() << "preferences: cannot write " << tmp << ": " << std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!ok) {
        LogError() << "preferences: writing " << tmp << " failed: " << std::strerror(err);
        ::unlink(tmp.c_str());
        return false;
    }
    // Keep the current file as the last good copy. A hard link means there is never a moment
    // without a main file.
    const std::string bakTmp = BackupPath() + ".tmp";
    ::unlink(bakTmp.c_str());
    if (::link(_path.c_str(), bakTmp.c_str()) == 0) ::rename(bakTmp.c_str(), BackupPath().c_str());
    if (::rename(tmp.c_str(), _path.c_str()) != 0) {
        LogError() << "preferences: cannot replace " << _path << ": " << std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    SyncFolder(_path);
    return true;
}

}  // namespace lx
