#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace lx {

// Reminders while the game is closed, on a Linux desktop: a systemd user timer with one
// OnCalendar time for each reminder's next fire time, starting `lexorra --deliver-reminders
// --data-dir DIR`, which shows what is due and moves the timer on. The units live in the
// user's own systemd folder ($XDG_CONFIG_HOME/systemd/user), named after the data folder, and
// exist only while there is a reminder to fire: turning reminders off removes them.
// Off until Enable: tests, scripts and headless runs never touch the user's units.
class ReminderTimer {
public:
    static constexpr const char* DeliverOption = "--deliver-reminders";
    // The program the timer starts and the data folder it is given.
    static void Enable(const std::string& executable, const std::string& dataDir);
    static void Disable();
    static bool Enabled() { return !_executable.empty(); }
    // Installs, updates or (for no times) removes the units; writes and tells systemd only
    // when something changed.
    static void Sync(const std::vector<DateTime>& fireTimes);

    static std::string UnitDir();
    static std::string UnitName();  // "lexorra-reminders-<hash of the data folder>"

    // The timer's run: under the save-folder lock (a running game shows its own), delivers
    // what is due, keeps the schedule and moves the timer (of this program) on; a data folder
    // that is gone takes the timer with it. The process's exit code.
    static int DeliverDueNow(const std::string& dataDir);

    // systemctl's command lines (argv without the program); tests record them.
    using Runner = std::function<void(std::vector<std::string>)>;
    static void SetRunner(Runner runner) { _runner = std::move(runner); }

private:
    static void Systemctl(std::vector<std::vector<std::string>> commands);
    static inline std::string _executable, _dataDir;
    static inline Runner _runner;
    static inline bool _waitForSystemctl = false;
};

}  // namespace lx
