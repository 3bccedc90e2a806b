// Reminders and the player: none while the game is in front, and a timer for while it is closed
// that exists only while reminders are on.
#include "ShellTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/file.h>

#include "platform/LocalNotifications.h"
#include "platform/ReminderTimer.h"
#include "platform/SaveFolderLock.h"
#include "services/LocalNotificationManager.h"

namespace lx::test {
namespace {

namespace fs = std::filesystem;


class Reminders : public ShellScene {
protected:
    void SetUp() override {
        ShellScene::SetUp();
        LocalNotifications::Reset();
        LocalNotifications::SetDelivery([this](const LocalNotification& n) { delivered.push_back(n); return true; });
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ReminderTimer::SetRunner([this](std::vector<std::string> args) { systemctl.push_back(args); });
    }
    void TearDown() override {
        ReminderTimer::Disable();
        ReminderTimer::SetRunner(nullptr);
        unsetenv("XDG_CONFIG_HOME");
        LocalNotifications::Reset();
        App::Instance().NotifyFocus(true);
        ShellScene::TearDown();
    }
    static DateTime At(const char* iso) { return *DateTime::ParseIso(iso); }
    std::string Unit(const char* suffix) const {
        return ReminderTimer::UnitDir() + "/" + ReminderTimer::UnitName() + suffix;
    }
    std::vector<std::string> OnCalendar() const {
        std::vector<std::string> out;
        std::istringstream in(ReadAll(Unit(".timer")));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("OnCalendar=", 0) == 0) out.push_back(line.substr(11));
        return out;
    }
    TempDir dir;
    std::vector<LocalNotification> delivered;
    std::vector<std::vector<std::string>> systemctl;
};

// A reminder that comes due while the player is in the game is not shown (a daily one moves on
// to the next day); once the window has lost the focus, the next one is. It names the
// installed icon.
TEST_F(Reminders, NoReminderWhileTheGameIsInFront) {
    WallClock::Set(At("2026-12-23T10:00:00"));  // a Wednesday: reminders on Thursday 14:00 and 18:55
    Node* n = Scene::Root().CreateChild("Notifications");
    n->AddComponent<LocalNotificationManager>();
    Frame();
    ASSERT_EQ(LocalNotifications::Scheduled().size(), 3u);
    App::Instance().NotifyFocus(true);
    WallClock::Set(At("2026-12-24T14:00:10"));
    RunFor(61);
    EXPECT_TRUE(delivered.empty()) << "shown to a player who is playing";
    bool movedOn = false;
    for (auto& r : LocalNotifications::Scheduled()) movedOn |= r.fireTime.ToIso() == "2026-12-25T14:00:00";
    EXPECT_TRUE(movedOn) << "the daily 14:00 reminder moves on to the next day";

    App::Instance().NotifyFocus(false);
    WallClock::Set(At("2026-12-24T18:55:10"));
    RunFor(61);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].largeIcon, "org.lexorra.Lexorra");
    EXPECT_EQ(delivered[0].smallIcon, "org.lexorra.Lexorra");
}

// While reminders are on, a user timer fires at each next reminder time and starts the game's
// delivery run for this data folder; switched off, the timer is gone.
TEST_F(Reminders, TheClosedGameTimerExistsOnlyWhileRemindersAreOn) {
    WallClock::Set(At("2026-12-24T10:00:00"));  // Thursday
    LocalNotificationManager::Init();
    LocalNotificationManager::SyncClosedDelivery();
    EXPECT_FALSE(fs::exists(ReminderTimer::UnitDir())) << "nothing written before the game enables it";

    const std::string data = dir / "saves 100% $HOME";  // a path that needs quoting in a unit
    ReminderTimer::Enable("/opt/my games/lexorra", data);
    LocalNotificationManager::SyncClosedDelivery();
    EXPECT_EQ(OnCalendar(), (std::vector<std::string>{"2026-12-26 14:00:00", "2026-12-26 18:55:00", "2026-12-26 18:55:00"}));
    EXPECT_NE(ReadAll(Unit(".service"))
                  .find("ExecStart=\"/opt/my games/lexorra\" --deliver-reminders --data-dir \"" + (dir / "saves 100%% $$HOME") + "\""),
              std::string::npos)
        << ReadAll(Unit(".service"));
    EXPECT_TRUE(fs::is_symlink(ReminderTimer::UnitDir() + "/timers.target.wants/" + ReminderTimer::UnitName() + ".timer"));
    ASSERT_EQ(systemctl.size(), 2u);
    EXPECT_EQ(systemctl[0], (std::vector<std::string>{"--user", "daemon-reload"}));
    EXPECT_EQ(systemctl[1], (std::vector<std::string>{"--user", "restart", ReminderTimer::UnitName() + ".timer"}));

    systemctl.clear();
    LocalNotificationManager::SyncClosedDelivery();
    EXPECT_TRUE(systemctl.empty()) << "nothing changed, systemd is not bothered";

    GlobalData::SetnotificationsOnOff(0);
    LocalNotificationManager::SetNotificationsState(false);
    LocalNotificationManager::SyncClosedDelivery();
    EXPECT_FALSE(fs::exists(Unit(".timer")));
    EXPECT_FALSE(fs::exists(Unit(".service")));
    EXPECT_FALSE(fs::exists(ReminderTimer::UnitDir() + "/timers.target.wants/" + ReminderTimer::UnitName() + ".timer"));
    ASSERT_EQ(systemctl.size(), 2u);
    EXPECT_EQ(systemctl[0], (std::vector<std::string>{"--user", "stop", ReminderTimer::UnitName() + ".timer"}));
}

// The timer's run shows what is due, keeps the rest and moves the timer on; while the game
// runs (its lock is taken) it leaves everything to the game.
TEST_F(Reminders, TheTimersRunDeliversWhatIsDueUnlessTheGameRuns) {
    const std::string data = dir / "data";
    fs::create_directories(data);
    LocalNotifications::SetStoreFile(data + "/notifications.json");
    LocalNotifications::RegisterChannel({"c", "c", "c"});
    LocalNotification due, later;
    due.channel = later.channel = "c";
    due.text = "due";
    due.fireTime = At("2026-12-24T14:00:00");
    later.text = "later";
    later.fireTime = At("2026-12-26T18:55:00");
    LocalNotifications::Schedule(due);
    LocalNotifications::Schedule(later);
    LocalNotifications::SetStoreFile("");
    ReminderTimer::Enable("/usr/games/lexorra", data);
    WallClock::Set(At("2026-12-24T14:00:30"));

    {  // the game holds the folder
        int fd = ::open((data + "/" + SaveFolderLock::FileName).c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        SaveFolderLock::Release();
        EXPECT_EQ(ReminderTimer::DeliverDueNow(data), 0);
        EXPECT_TRUE(delivered.empty());
        ::close(fd);
    }
    LocalNotifications::SetStoreFile("");
    EXPECT_EQ(ReminderTimer::DeliverDueNow(data), 0);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].text, "due");
    EXPECT_EQ(OnCalendar(), std::vector<std::string>{"2026-12-26 18:55:00"});
    LocalNotifications::SetStoreFile(data + "/notifications.json");
    ASSERT_EQ(LocalNotifications::Scheduled().size(), 1u) << "the schedule on disk moved on";
    EXPECT_EQ(LocalNotifications::Scheduled()[0].text, "later");

    // A save folder deleted since: the timer removes itself and creates nothing.
    const std::string gone = dir / "gone";
    ReminderTimer::Enable("/usr/games/lexorra", gone);
    ReminderTimer::Sync({At("2026-12-26T18:55:00")});
    ASSERT_TRUE(fs::exists(Unit(".timer")));
    EXPECT_EQ(ReminderTimer::DeliverDueNow(gone), 0);
    EXPECT_FALSE(fs::exists(Unit(".timer")));
    EXPECT_FALSE(fs::exists(gone));
}

}  // namespace
}  // namespace lx::test
