/*
 * Turns a list of reminder times into a pair of systemd user units, a timer and the oneshot
 * service it starts, and keeps them in step with the schedule. Sync does the main work: it builds
 * both unit texts, writes those that differ from the disk and sends systemctl commands only after
 * a change. DeliverDueNow is what the service runs: it shows what is due, then calls Sync with the
 * times that remain. Enable must come before Sync, which otherwise does nothing.
 */
#include "platform/ReminderTimer.h"

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "platform/SaveFolderLock.h"

// Passed on to the child, so systemctl sees the same XDG_RUNTIME_DIR and can find the user's
// manager.
extern char** environ;

namespace fs = std::filesystem;

namespace lx {

namespace {
// systemd's unit syntax: a double-quoted word with C escapes; % and $ would be expanded.
bool QuoteForUnit(const std::string& word, std::string& out) {
    out = "\"";
    for (unsigned char c : word) {
        // On false, `out` holds a half-built word and must not be used. Bytes from 0x80 up pass
        // unchanged, so UTF-8 paths survive.
        if (c < 0x20 || c == 0x7f) return false;  // no control characters in a unit line
        // A folder named 50%"a$b comes out as "50%%\"a$$b", quotes included.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        if (c == '$') out += '$';
        out += char(c);
    }
    out += '"';
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True only when new content is in place; both an identical file and a failed write give false.
// Going through a .tmp file and a rename means systemd sees the old unit or the whole new one,
// never a partial one.
bool WriteIfChanged(const std::string& path, const std::string& text) {
    if (fs::exists(path) && ReadAll(path) == text) return false;
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc | std::ios::binary);
        out << text;
        if (!out.flush()) {
            LogError() << "reminders: cannot write " << tmp;
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) LogError() << "reminders: cannot write " << path << ": " << ec.message();
    return !ec;
}

// A user manager to tell; without one (no session, a container) the files wait for the next login.
bool UserManagerReachable() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code ec;
    return fs::exists(std::string(runtime) + "/systemd/private", ec) || fs::exists(std::string(runtime) + "/bus", ec);
}

// Takes the words by value because argv points into their buffers, which must stay alive and
// writable until the spawn.
void RunSystemctl(std::vector<std::string> args) {
#ifndef __EMSCRIPTEN__
    std::vector<char*> argv;
    std::string program = "systemctl";
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        LogInfo() << "reminders: systemctl " << args.back() << " did not succeed";
#else
    (void)args;
#endif
}
}  // namespace

void ReminderTimer::Enable(const std::string& executable, const std::string& dataDir) {
    _executable = executable;
    _dataDir = dataDir;
}

// Leaves units already on disk alone; to remove them, call Sync with no times first, while still
// enabled.
void ReminderTimer::Disable() {
    _executable.clear();
    _dataDir.clear();
}

std::string ReminderTimer::UnitDir() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored and the path under HOME is used.
    if (config && *config == '/') return std::string(config) + "/systemd/user";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/systemd/user";
}

// Hashes the path text as given, so the same folder spelled with a trailing slash gets a different
// name.
std::string ReminderTimer::UnitName() {
    uint64_t h = 1469598103934665603ull;  // FNV-1a: one name per data folder
    for (unsigned char c : _dataDir) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    // Only the first 8 of the 16 hex digits, the hash's upper half.
    return std::string("lexorra-reminders-") + std::string(hex, 8);
}

void ReminderTimer::Systemctl(std::vector<std::vector<std::string>> commands) {
    if (_runner) {
        for (auto& c : commands) _runner(c);
        return;
    }
#ifdef __EMSCRIPTEN__
    return;  // never enabled in the browser
#endif
    if (!UserManagerReachable()) return;
    // All commands share one job so they run strictly in order, each waiting for the one before.
    auto run = [commands = std::move(commands)] {
        for (auto c : commands) RunSystemctl(std::move(c));
    };
    // The timer's own run ends right after: it waits. The game must not: off the frame.
    if (_waitForSystemctl) run();
    else std::thread(std::move(run)).detach();
}

void ReminderTimer::Sync(const std::vector<DateTime>& fireTimes) {
    if (!Enabled()) return;
    const std::string dir = UnitDir(), name = UnitName();
    const std::string timer = dir + "/" + name + ".timer", service = dir + "/" + name + ".service";
    const std::string wants = dir + "/timers.target.wants/" + name + ".timer";
    std::error_code ec;
    if (fireTimes.empty()) {
        if (!fs::exists(timer, ec) && !fs::exists(service, ec)) return;
        fs::remove(wants, ec);
        fs::remove(timer, ec);
        fs::remove(service, ec);
        LogInfo() << "reminders: nothing to remind of; " << timer << " removed";
        Systemctl({{"--user", "stop", name + ".timer"}, {"--user", "daemon-reload"}});
        return;
    }
    std::string exe, data;
    if (!QuoteForUnit(_executable, exe) || !QuoteForUnit(_dataDir, data)) {
        LogError() << "reminders: the game's path cannot be written into a unit; no reminders while it is closed";
        return;
    }
    // Sorted so that the same reminders in another order produce the same text and count as
    // unchanged.
    std::vector<DateTime> times = fireTimes;
    std::sort(times.begin(), times.end(), [](const DateTime& a, const DateTime& b) { return a.seconds < b.seconds; });
    std::ostringstream t;
    t << "# Written by Lexorra while its reminders are on; removed when they are turned off.\n"
      << "[Unit]\nDescription=Lexorra reminders\n\n[Timer]\n";
    for (const DateTime& when : times) {
        std::string iso = when.ToIso();  // local time, as OnCalendar reads it
        // Position 10 follows the ten characters of the date: 2031-05-04T09:30:00 becomes
        // 2031-05-04 09:30:00.
        iso[10] = ' ';
        t << "OnCalendar=" << iso << "\n";
    }
    t << "AccuracySec=1min\n\n[Install]\nWantedBy=timers.target\n";
    std::ostringstream s;
    s << "# Written by Lexorra while its reminders are on; removed when they are turned off.\n"
      << "[Unit]\nDescription=Lexorra reminders: show the reminders that are due\n\n"
      << "[Service]\nType=oneshot\nExecStart=" << exe << " " << DeliverOption << " --data-dir " << data << "\n";
    fs::create_directories(dir + "/timers.target.wants", ec);
    bool changed = WriteIfChanged(service, s.str());
    // The write stands left of the || so that it still happens when the service has already
    // changed.
    changed = WriteIfChanged(timer, t.str()) || changed;
    // This link is what enabling the timer would create, so it starts at login. Its target is
    // relative to timers.target.wants, hence the "../".
    if (!fs::is_symlink(wants, ec)) {
        fs::remove(wants, ec);
        fs::create_symlink("../" + name + ".timer", wants, ec);
        changed = true;
    }
    if (!changed) return;
    LogInfo() << "reminders: " << timer << " fires at the next " << times.size() << " reminder time(s)";
    // The reload comes first, or the restart would use the old times.
    Systemctl({{"--user", "daemon-reload"}, {"--user", "restart", name + ".timer"}});
}

int ReminderTimer::DeliverDueNow(const std::string& dataDir) {
    _waitForSystemctl = true;
    std::error_code ec;
    // If the link cannot be read, the timer stays disabled here and the Sync calls below do
    // nothing.
    if (const auto self = fs::read_symlink("/proc/self/exe", ec); !ec) Enable(self.string(), dataDir);
    if (!fs::is_directory(dataDir, ec)) {
        // The save is gone (a folder deleted): nothing to remind of, ever; the timer goes too.
        Sync({});
        return 0;
    }
    std::string why;
    if (!SaveFolderLock::Acquire(dataDir, why)) {
        LogInfo() << "reminders: the game is running and shows its own";
        // Also 0, so systemd does not mark the service as failed.
        return 0;
    }
    LocalNotifications::SetStoreFile(dataDir + "/notifications.json");
    const int shown = LocalNotifications::DeliverDue(WallClock::Now());
    std::vector<DateTime> times;
    for (const auto& n : LocalNotifications::Scheduled()) times.push_back(n.fireTime);
    // Runs after delivery, so the timer gets the schedule as it now stands, and before the lock is
    // released, so no game can take the folder midway.
    Sync(times);
    SaveFolderLock::Release();
    LogInfo() << "reminders: " << shown << " shown while the game is closed";
    return 0;
}

}  // namespace lx
