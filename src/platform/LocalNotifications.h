#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace lx {

// A channel that notifications are posted on (Android's model; desktops just keep the name).
struct NotificationChannel {
    std::string id, name, description;
};

struct LocalNotification {
    int id = 0;                  // given by Schedule
    std::string channel;         // a registered channel's id
    std::string title, text;
    std::string smallIcon, largeIcon;
    DateTime fireTime;           // local
    int64_t repeatSeconds = 0;   // 0: once
    bool bigText = false;
};

// The device's local-notification service, as the desktop has none that survives the process:
// the schedule lives in a JSON file in the data folder (so it outlasts the game being closed),
// and due notifications are handed to the delivery function — on Linux a freedesktop
// notification over the session bus — by the running game, or by the game's reminder timer
// (ReminderTimer) while it is closed.
class LocalNotifications {
public:
    using Delivery = std::function<bool(const LocalNotification&)>;

    static void RegisterChannel(const NotificationChannel& channel);
    static const std::vector<NotificationChannel>& Channels() { return _channels; }
    // Schedules a notification on a registered channel; returns its id (0 when the channel is
    // unknown, which is logged and nothing is scheduled).
    static int Schedule(LocalNotification notification);
    static void CancelAll();
    static const std::vector<LocalNotification>& Scheduled() { return _scheduled; }

    // Delivers what is due at `now` (once each; a repeating one moves to its next time after
    // `now`) and returns how many were delivered.
    static int DeliverDue(const DateTime& now);
    // The same without showing them: what came due while the player was in the game has no one
    // to bring back (a repeating one moves on to its next time). Returns how many were passed.
    static int PassDue(const DateTime& now);
    // Seconds from `now` to the next fire time (a negative or zero value: something is due);
    // -1 when nothing is scheduled.
    static double SecondsUntilNext(const DateTime& now);

    // Where the schedule is kept; empty keeps it in memory only. Loading reads what a previous
    // run left (a missing or unreadable file is an empty schedule, logged).
    static void SetStoreFile(const std::string& path);
    static void SetDelivery(Delivery delivery) { _delivery = std::move(delivery); }
    // The desktop delivery: the session bus' notification service, or a log line without one.
    static bool DeliverToDesktop(const LocalNotification& n);
    static void Reset();  // tests

private:
    static int Advance(const DateTime& now, bool show);
    static void Persist();
    static void Load();
    static inline std::vector<NotificationChannel> _channels;
    static inline std::vector<LocalNotification> _scheduled;
    static inline std::string _file;
    static inline int _nextId = 1;
    static inline Delivery _delivery;
};

}  // namespace lx
