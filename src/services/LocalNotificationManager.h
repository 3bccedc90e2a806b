#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/LocalNotifications.h"

namespace lx {

// The game's reminders: two a day, one on Saturday evening, and one when the next daily
// challenge opens. Scheduled through the local-notification service when the main scene
// starts. The player's reminder switch governs all three kinds: switched off, every reminder
// is cancelled and none is scheduled; switched on again, the daily and weekly ones return.
// A reminder that comes due while the game window has the focus is not shown (the player is
// playing); one due while the game is closed comes from the reminder timer (ReminderTimer),
// which follows the schedule and exists only while there is something to remind of.
class LocalNotificationManager : public Component {
public:
    // The installed icon's name (its desktop file and icon theme entry).
    static constexpr const char* ICON_SMALL = "org.lexorra.Lexorra";
    static constexpr const char* ICON_LARGE = "org.lexorra.Lexorra";
    static const std::vector<std::string> notifications;
    static const std::vector<std::string> dailyChallengeNotificationTexts;
    static const NotificationChannel nextDayNotificationChannel;
    static const NotificationChannel dailyChallengeNotificationChannel;
    static const NotificationChannel saturdayNotificationChannel;

    static void Register();  // the "LocalNotificationManager" component type

    static void Init();
    static void SetNotificationsState(bool enabled);
    static void SetRepeatingNotification();
    static void SetDailyNotification();
    static std::pair<DateTime, DateTime> GetDailyNotificationsTime();
    static void SetDailyChallengeNotification();
    static DateTime GetClosestSaturday();
    // Brings the reminder timer in line with the schedule (none while reminders are off).
    static void SyncClosedDelivery();
    // One minute's check: shows what is due, or passes it while the game has the focus.
    static void CheckDue(bool gameInFront);

    void Start() override;
    void OnDestroy() override;

private:
    static bool RemindersOn();
    static void ScheduleOn(const NotificationChannel& channel, const std::vector<std::string>& texts,
                           const DateTime& when, int64_t repeatSeconds);
    bool _switchWasOn = true;
};

}  // namespace lx
