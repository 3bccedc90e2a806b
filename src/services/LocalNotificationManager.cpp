/*
 * Schedules the game's reminders and keeps a separate timer informed of their times. Start sets
 * the store file, runs Init, syncs the timer and starts Watch, which wakes once a minute to follow
 * the reminder switch and handle what has fallen due. The schedules all pass through ScheduleOn,
 * which does nothing while the switch is off. After the set of scheduled reminders changes,
 * SyncClosedDelivery has to run so that the timer holds the same times.
 */
#include "services/LocalNotificationManager.h"

#include <algorithm>

#include "platform/App.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/ReminderTimer.h"
#include "platform/Routine.h"
#include "state/GlobalData.h"

namespace lx {

const std::vector<std::string> LocalNotificationManager::notifications = {
    "Can you solve all Lexorra?",
    "If you are bored with too easy and simple word games, try Mindrel \u2013 Lexorra!",
    "Relaxing game play & Brain teaser levels. Play now!",
    "Great brain & word exercise - Mindrel \u2013 Lexorra!",
    "15 minutes Lexorra game makes your brain think better!",
    "New levels, new lexorra! Open now!",
};
const std::vector<std::string> LocalNotificationManager::dailyChallengeNotificationTexts = {
    "Your daily Emoji Challenge is available. Come and play!",
    "Don't miss your daily level. It's ready to play!",
    "Complete daily levels, get your reward!",
    "Emoji challenge? Yes, it's ready. Come and play the new level.",
};
const NotificationChannel LocalNotificationManager::nextDayNotificationChannel{"nextday", "nextday", "nextday"};
const NotificationChannel LocalNotificationManager::dailyChallengeNotificationChannel{"dailychallenge", "dailychallenge",
                                                                                      "daily Challenge"};
const NotificationChannel LocalNotificationManager::saturdayNotificationChannel{"saturday", "saturday", "saturday"};

namespace {
constexpr int64_t Day = 86400;
const char* ProductName = "Lexorra";
}  // namespace

void LocalNotificationManager::Register() {
    ComponentRegistry::Register("LocalNotificationManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<LocalNotificationManager>();
    });
}

// Any value other than zero counts as on.
bool LocalNotificationManager::RemindersOn() { return GlobalData::notificationsOnOff() != 0; }

void LocalNotificationManager::Init() {
    // The channels are registered before anything is scheduled, because each notification refers
    // to its channel by id.
    LocalNotifications::RegisterChannel(nextDayNotificationChannel);
    LocalNotifications::RegisterChannel(dailyChallengeNotificationChannel);
    LocalNotifications::RegisterChannel(saturdayNotificationChannel);
    // Every start replaces what the previous run scheduled.
    SetNotificationsState(RemindersOn());
    SetRepeatingNotification();
}

// Cancels across all channels but puts back only the daily pair, so a caller that turns reminders
// on follows up with SetRepeatingNotification, as Init and Watch do.
void LocalNotificationManager::SetNotificationsState(bool enabled) {
    LocalNotifications::CancelAll();
    if (enabled) SetDailyNotification();
}

// With reminders off the list stays empty, and the sync then leaves the timer no times.
void LocalNotificationManager::SyncClosedDelivery() {
    std::vector<DateTime> times;
    if (RemindersOn())
        for (const auto& n : LocalNotifications::Scheduled()) times.push_back(n.fireTime);
    ReminderTimer::Sync(times);
}

void LocalNotificationManager::CheckDue(bool gameInFront) {
    const DateTime now = WallClock::Now();
    const int passed = gameInFront ? LocalNotifications::PassDue(now) : LocalNotifications::DeliverDue(now);
    // A reminder that has passed changes the schedule, so the timer's copy is refreshed; when
    // nothing was due it is left alone.
    if (passed > 0) SyncClosedDelivery();
}

void LocalNotificationManager::ScheduleOn(const NotificationChannel& channel, const std::vector<std::string>& texts,
                                          const DateTime& when, int64_t repeatSeconds) {
    // The one gate for the switch, so the methods that pick times need no check of their own.
    if (!RemindersOn()) return;
    LocalNotification n;
    n.channel = channel.id;
    n.title = ProductName;
    // One text is picked per scheduling, so a repeating reminder keeps it until it is scheduled
    // again. The list must not be empty.
    n.text = texts[size_t(Random::Range(0, int(texts.size())))];
    n.smallIcon = ICON_SMALL;
    n.largeIcon = ICON_LARGE;
    n.fireTime = when;
    n.repeatSeconds = repeatSeconds;
    n.bigText = true;
    LocalNotifications::Schedule(std::move(n));
}

// Both times fall on the same day, at 14:00 and 18:55. On a Wednesday that is Thursday, and on a
// Thursday or a Friday it is Saturday.
std::pair<DateTime, DateTime> LocalNotificationManager::GetDailyNotificationsTime() {
    DateTime now = WallClock::Now();
    // From a Thursday the next reminders fall on the Saturday.
    DateTime day = now.Date().AddDays(now.DayOfWeek() == 4 ? 2 : 1);
    DateTime first = day.AddHours(14);
    DateTime second = day.AddSeconds(18 * 3600 + 55 * 60);
    LogInfo() << "notifications: daily reminders at " << first.ToIso() << " and " << second.ToIso();
    return {first, second};
}

void LocalNotificationManager::SetDailyNotification() {
    auto [first, second] = GetDailyNotificationsTime();
    ScheduleOn(nextDayNotificationChannel, notifications, first, Day);
    ScheduleOn(nextDayNotificationChannel, notifications, second, Day);
}

// Steps day by day to a Saturday and returns 18:55 on it. On Friday at 20:00 the start moves to
// Saturday, which is the answer; on Saturday at 20:00 it moves to Sunday, so the result is a week
// later.
DateTime LocalNotificationManager::GetClosestSaturday() {
    DateTime now = WallClock::Now();
    DateTime day = now.Date();
    if (now.Hour() > 18) day = day.AddDays(1);
    while (day.DayOfWeek() != 6) day = day.AddDays(1);
    return day.AddSeconds(18 * 3600 + 55 * 60);
}

void LocalNotificationManager::SetRepeatingNotification() {
    ScheduleOn(saturdayNotificationChannel, notifications, GetClosestSaturday(), 7 * Day);
}

// Turns the countdown into a fire time: "5:30" splits at the colon into 5 and 30, which makes
// 19800 seconds from now.
void LocalNotificationManager::SetDailyChallengeNotification() {
    // "H:M"; anything else is a zero span, so the reminder fires at once.
    std::string span = GlobalData::TimeToNextDailyChallenge();
    int64_t hours = 0, minutes = 0;
    auto colon = span.find(':');
    try {
        if (colon == std::string::npos) throw std::invalid_argument(span);
        size_t used = 0;
        hours = std::stoll(span.substr(0, colon), &used);
        // std::stoll stops quietly at the first character it can't read, so "5x:30" would pass as
        // 5; comparing the count of used characters with the colon's position rejects it.
        if (used != colon) throw std::invalid_argument(span);
        std::string m = span.substr(colon + 1);
        minutes = std::stoll(m, &used);
        if (used != m.size()) throw std::invalid_argument(span);
    } catch (const std::exception&) {
        LogError() << "notifications: countdown \"" << span << "\" is no time span; the reminder fires now";
        // Both are reset because the hours may already be set when the minutes fail, as in "5:xx".
        hours = minutes = 0;
    }
    // A day long past reads as a negative span: the next daily level is open already.
    int64_t seconds = std::max<int64_t>(0, hours * 3600 + minutes * 60);
    // A span of "-3:10" comes to -10200 seconds, which the clamp turns into 0, so the time is now.
    DateTime when = WallClock::Now().AddSeconds(double(seconds));
    ScheduleOn(dailyChallengeNotificationChannel, dailyChallengeNotificationTexts, when, 0);
    // The other scheduling methods leave the sync to Start and Watch; this one does its own.
    SyncClosedDelivery();
}

namespace {
// Delivers what falls due while the game runs, and follows the reminder switch. Once a minute
// is enough for reminders, and costs no frame.
Routine Watch(bool* switchWasOn) {
    for (;;) {
        co_await WaitRealtime(60);
        bool on = GlobalData::notificationsOnOff() != 0;
        if (on != *switchWasOn) {
            *switchWasOn = on;
            // The order matters: cancel and reschedule, add the Saturday reminder, then sync the
            // finished schedule.
            LocalNotificationManager::SetNotificationsState(on);
            if (on) LocalNotificationManager::SetRepeatingNotification();
            LocalNotificationManager::SyncClosedDelivery();
        }
        // Runs after the switch is handled, so reminders cancelled in this round are no longer
        // there to deliver.
        LocalNotificationManager::CheckDue(App::Instance().HasFocus());
    }
}
}  // namespace

void LocalNotificationManager::Start() {
    // Set before Init, which already cancels and schedules.
    LocalNotifications::SetStoreFile(Paths::InData("notifications.json"));
    Init();
    SyncClosedDelivery();
    // Watch compares against this value through the pointer, so it is set before the routine
    // starts and must outlive it.
    _switchWasOn = RemindersOn();
    RoutineRunner::Start(GetNode(), Watch(&_switchWasOn));
}

void LocalNotificationManager::OnDestroy() {
    // The game is closing (or the scene goes): a switch turned off in the last minute takes
    // the timer with it now.
    if (!RemindersOn()) {
        // With the switch on nothing is cancelled here, and the timer keeps the times from the
        // last sync.
        LocalNotifications::CancelAll();
        SyncClosedDelivery();
    }
}

}  // namespace lx
