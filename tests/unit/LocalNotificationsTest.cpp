/*
 * Pins the wall clock and checks which reminders land in the schedule, when they fire and what is
 * left after delivery or a restart. LocalNotificationManager fills the schedule, the Times helper
 * turns it into text for one channel, and the delivery callback collects what was sent. The clock
 * has to be set before the manager runs, because fire times are worked out from the current time.
 * Schedule and clock are shared by the whole process, so the fixture resets them around each test.
 */
#include <fstream>

#include "StateTestSupport.h"
#include "platform/Clock.h"
#include "platform/LocalNotifications.h"
#include "services/LocalNotificationManager.h"

namespace lx::test {

class LocalNotificationsTest : public GlobalDataTest {
protected:
    void SetUp() override {
        GlobalDataTest::SetUp();
        LocalNotifications::Reset();
        // The callback captures the fixture, so it must not be called once the fixture is gone;
        // TearDown resets the scheduler before that.
        LocalNotifications::SetDelivery([this](const LocalNotification& n) { delivered.push_back(n); return true; });
    }
    void TearDown() override {
        LocalNotifications::Reset();
        WallClock::Reset();
        GlobalDataTest::TearDown();
    }
    // The parse result is used unchecked, so the text must be a valid ISO time.
    static DateTime At(const char* iso) { return *DateTime::ParseIso(iso); }
    // A repeating reminder reads like "2026-12-26T14:00:00 /86400", with the interval in seconds
    // after the slash; a single one has no suffix. 86400 is a day and 604800 a week.
    std::vector<std::string> Times(const std::string& channel) const {
        std::vector<std::string> out;
        for (auto& n : LocalNotifications::Scheduled())
            if (n.channel == channel) out.push_back(n.fireTime.ToIso() + (n.repeatSeconds ? " /" + std::to_string(n.repeatSeconds) : ""));
        return out;
    }
    std::vector<LocalNotification> delivered;
};

TEST_F(LocalNotificationsTest, StartSchedulesDailyAndWeeklyRemindersByWeekday) {
    // The daily pair starts the next day, except from Thursday. The weekly reminder falls on
    // Saturday at 18:55, and on a Saturday the hour decides: 18:30 keeps that day, 19:10 moves on
    // seven days from 26 December to 2 January.
    struct Case { const char* now; std::vector<std::string> daily; std::string weekly; };
    const Case cases[] = {
        // Thursday: the daily pair skips Friday.
        {"2026-12-24T10:00:00", {"2026-12-26T14:00:00 /86400", "2026-12-26T18:55:00 /86400"}, "2026-12-26T18:55:00 /604800"},
        {"2026-12-26T18:30:00", {"2026-12-27T14:00:00 /86400", "2026-12-27T18:55:00 /86400"}, "2026-12-26T18:55:00 /604800"},
        // 18:57 still counts as hour 18: the weekly time is two minutes in the past.
        {"2026-12-26T18:57:00", {"2026-12-27T14:00:00 /86400", "2026-12-27T18:55:00 /86400"}, "2026-12-26T18:55:00 /604800"},
        {"2026-12-26T19:10:00", {"2026-12-27T14:00:00 /86400", "2026-12-27T18:55:00 /86400"}, "2027-01-02T18:55:00 /604800"},
        {"2026-12-21T08:00:00", {"2026-12-22T14:00:00 /86400", "2026-12-22T18:55:00 /86400"}, "2026-12-26T18:55:00 /604800"},
    };
    // Init runs five times with no reset between. The exact lists show that each run replaces the
    // former reminders instead of adding to them.
    for (auto& c : cases) {
        SCOPED_TRACE(c.now);
        WallClock::Set(At(c.now));
        LocalNotificationManager::Init();
        EXPECT_EQ(Times("nextday"), c.daily);
        EXPECT_EQ(Times("saturday"), std::vector<std::string>{c.weekly});
        EXPECT_EQ(LocalNotifications::Channels().size(), 3u);
        for (auto& n : LocalNotifications::Scheduled()) {
            EXPECT_EQ(n.title, "Lexorra");
            EXPECT_EQ(n.smallIcon, "org.lexorra.Lexorra");  // the installed icon
            EXPECT_EQ(n.largeIcon, "org.lexorra.Lexorra");
            // Any text from the manager's list will do, so membership is checked and not one fixed
            // sentence.
            EXPECT_NE(std::find(LocalNotificationManager::notifications.begin(),
                                LocalNotificationManager::notifications.end(), n.text),
                      LocalNotificationManager::notifications.end());
        }
    }
}

TEST_F(LocalNotificationsTest, DailyChallengeReminderFollowsTheCountdown) {
    WallClock::Set(At("2026-12-24T10:00:00"));
    LocalNotificationManager::Init();
    struct Case { const char* lastDay; const char* fires; };
    // The next challenge opens 24 hours after the last one, and the time left is cut to whole
    // minutes. At 10:00:00 a challenge done at 09:59:30 leaves 23:59:30, cut to 23:59, which gives
    // 09:59:00 tomorrow; one from 10:05:30 yesterday leaves 5:30, cut to 5 minutes.
    const Case cases[] = {
        {"2026-12-24T09:59:30", "2026-12-25T09:59:00"},  // just finished: "23:59"
        {"2026-12-23T10:05:30", "2026-12-24T10:05:00"},  // "0:5"
        {"not a date", "2026-12-24T10:00:00"},           // no day yet: the level is open, at once
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.lastDay);
        GlobalData::SetDC_LastChallengeDay(c.lastDay);
        // Clears the previous case's reminder, so that exactly one is expected each time.
        LocalNotifications::CancelAll();
        LocalNotificationManager::SetDailyChallengeNotification();
        auto times = Times("dailychallenge");
        ASSERT_EQ(times.size(), 1u);
        EXPECT_EQ(times[0], c.fires);
    }
}

TEST_F(LocalNotificationsTest, ReminderSwitchOffSchedulesNothing) {
    WallClock::Set(At("2026-12-24T10:00:00"));
    LocalNotificationManager::Init();
    // Two daily reminders and one weekly.
    ASSERT_EQ(LocalNotifications::Scheduled().size(), 3u);
    GlobalData::SetnotificationsOnOff(0);
    LocalNotificationManager::SetNotificationsState(false);
    // With the switch off these two calls must add nothing, even though they are made directly.
    LocalNotificationManager::SetRepeatingNotification();
    LocalNotificationManager::SetDailyChallengeNotification();
    EXPECT_TRUE(LocalNotifications::Scheduled().empty());
    LocalNotificationManager::Init();  // a later start with the switch still off
    EXPECT_TRUE(LocalNotifications::Scheduled().empty());
}

TEST_F(LocalNotificationsTest, DueRemindersAreDeliveredOnceAndRepeatingOnesMoveOn) {
    LocalNotifications::RegisterChannel({"c", "c", "c"});
    auto make = [](const char* channel, const char* text, const char* when, int64_t repeat) {
        LocalNotification n;
        n.channel = channel;
        n.text = text;
        n.fireTime = At(when);
        n.repeatSeconds = repeat;
        return n;
    };
    // Schedule answers 0 when it refuses a reminder; the later counts show that this one was not
    // kept.
    EXPECT_EQ(LocalNotifications::Schedule(make("unknown", "x", "2026-12-24T10:00:00", 0)), 0);  // no such channel
    LocalNotification once = make("c", "once", "2026-12-24T10:00:00", 0);
    LocalNotification daily = make("c", "daily", "2026-12-20T14:00:00", 86400);
    LocalNotifications::Schedule(once);
    LocalNotifications::Schedule(daily);

    // The daily reminder is four days late but goes out once, not once for each missed day. It
    // then moves to the first 14:00 still ahead, on the 24th.
    EXPECT_EQ(LocalNotifications::DeliverDue(At("2026-12-24T09:59:59")), 1);  // the daily one, days behind
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].text, "daily");
    // The single reminder, due at 10:00:00, is now the nearest.
    EXPECT_EQ(LocalNotifications::SecondsUntilNext(At("2026-12-24T09:59:59")), 1);
    // A reminder is due at its exact second, not just after it.
    EXPECT_EQ(LocalNotifications::DeliverDue(At("2026-12-24T10:00:00")), 1);
    EXPECT_EQ(LocalNotifications::DeliverDue(At("2026-12-24T10:00:00")), 0);  // not twice
    // The single reminder is gone once delivered; the repeating one stays with its new time.
    ASSERT_EQ(LocalNotifications::Scheduled().size(), 1u);
    EXPECT_EQ(LocalNotifications::Scheduled()[0].fireTime.ToIso(), "2026-12-24T14:00:00");
}

TEST_F(LocalNotificationsTest, ScheduleSurvivesARestartAndABadFileIsEmpty) {
    TempDir dir;
    LocalNotifications::SetStoreFile(dir / "notifications.json");
    WallClock::Set(At("2026-12-24T10:00:00"));
    LocalNotificationManager::Init();
    auto before = Times("nextday");
    // Stands in for the end of the program: the schedule in memory is dropped, and setting the
    // same file again must bring it back.
    LocalNotifications::Reset();
    LocalNotifications::SetStoreFile(dir / "notifications.json");
    EXPECT_EQ(Times("nextday"), before);
    EXPECT_EQ(Times("saturday").size(), 1u);

    std::ofstream(dir / "notifications.json") << "{ not json";
    // The capture has to exist before the file is loaded, since the error is logged during
    // loading.
    LogCapture log;
    LocalNotifications::SetStoreFile(dir / "notifications.json");
    EXPECT_TRUE(LocalNotifications::Scheduled().empty());
    EXPECT_TRUE(log.AnyErrorContaining("unreadable"));
}

}  // namespace lx::test
