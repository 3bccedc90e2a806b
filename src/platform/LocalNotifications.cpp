/*
 * Keeps scheduled reminders and hands them out once their time has come. A channel must be
 * registered before Schedule accepts anything for it. DeliverDue and PassDue share Advance, which
 * shows or only logs the due entries, then moves repeating ones on and drops the rest. The caller
 * passes in the current time, and SecondsUntilNext tells it how long to wait. Schedule, CancelAll
 * and Advance write the schedule to the store file, if one is set, and SetStoreFile reads it back;
 * channels are not stored.
 */
#include "platform/LocalNotifications.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

#if defined(LEXORRA_HAVE_DBUS)
#include <dbus/dbus.h>
#endif

namespace lx {

// A second registration under the same id replaces the first, so each id appears once.
void LocalNotifications::RegisterChannel(const NotificationChannel& channel) {
    auto it = std::find_if(_channels.begin(), _channels.end(), [&](auto& c) { return c.id == channel.id; });
    if (it != _channels.end()) *it = channel;
    else _channels.push_back(channel);
}

// Returns the new id, or 0 when the channel is unknown; Reset restarts ids at 1, which leaves 0
// free to mean failure.
int LocalNotifications::Schedule(LocalNotification n) {
    bool known = std::any_of(_channels.begin(), _channels.end(), [&](auto& c) { return c.id == n.channel; });
    if (!known) {
        LogError() << "notifications: no channel \"" << n.channel << "\"; nothing scheduled";
        return 0;
    }
    n.id = _nextId++;
    LogInfo() << "notifications: scheduled #" << n.id << " on " << n.channel << " at " << n.fireTime.ToIso()
              << (n.repeatSeconds ? " repeating every " + std::to_string(n.repeatSeconds) + " s" : "");
    _scheduled.push_back(std::move(n));
    Persist();
    return _scheduled.back().id;
}

void LocalNotifications::CancelAll() {
    _scheduled.clear();
    // Written out too, or the cancelled entries would return at the next Load.
    Persist();
}

int LocalNotifications::DeliverDue(const DateTime& now) { return Advance(now, true); }
int LocalNotifications::PassDue(const DateTime& now) { return Advance(now, false); }

// Returns the number of entries that were due, shown or not. The delivery's result is not looked
// at, so an entry that could not be shown is still moved on or dropped.
int LocalNotifications::Advance(const DateTime& now, bool show) {
    int delivered = 0;
    bool changed = false;
    for (auto it = _scheduled.begin(); it != _scheduled.end();) {
        if (it->fireTime > now) { ++it; continue; }
        if (show) {
            const Delivery& deliver = _delivery ? _delivery : Delivery(&DeliverToDesktop);
            deliver(*it);
        } else {
            LogInfo() << "notifications: #" << it->id << " on " << it->channel << " came due while the game is in front; not shown";
        }
        ++delivered;
        changed = true;
        if (it->repeatSeconds > 0) {
            // Skip the times missed while nothing ran: one delivery, then the next time to come.
            int64_t behind = now.seconds - it->fireTime.seconds;
            // Fire time 100, repeat 60, now 250: 150 / 60 + 1 = 3 steps, giving 280. The + 1 puts
            // the result past now even on an exact multiple: at now 220 it is also 3 steps, to
            // 280.
            int64_t steps = behind / it->repeatSeconds + 1;
            it->fireTime.seconds += steps * it->repeatSeconds;
            ++it;
        } else {
            it = _scheduled.erase(it);
        }
    }
    if (changed) Persist();
    return delivered;
}

double LocalNotifications::SecondsUntilNext(const DateTime& now) {
    // -1 stands for an empty schedule. Otherwise fire times 500 and 320 with now at 300 give 20.
    if (_scheduled.empty()) return -1;
    int64_t next = _scheduled.front().fireTime.seconds;
    for (auto& n : _scheduled) next = std::min(next, n.fireTime.seconds);
    return double(next - now.seconds);
}

// Load reads these same keys, so a renamed one must change in both places.
static nlohmann::json ToJson(const LocalNotification& n) {
    return {{"id", n.id}, {"channel", n.channel}, {"title", n.title}, {"text", n.text},
            {"smallIcon", n.smallIcon}, {"largeIcon", n.largeIcon}, {"fireTime", n.fireTime.ToIso()},
            {"repeatSeconds", n.repeatSeconds}, {"bigText", n.bigText}};
}

// Load clears the schedule in memory first, so set the file before scheduling anything.
void LocalNotifications::SetStoreFile(const std::string& path) {
    _file = path;
    Load();
}

void LocalNotifications::Load() {
    _scheduled.clear();
    if (_file.empty()) return;
    std::ifstream in(_file);
    if (!in) return;  // nothing scheduled yet
    try {
        auto doc = nlohmann::json::parse(in);
        for (auto& j : doc.at("scheduled")) {
            LocalNotification n;
            n.id = j.at("id").get<int>();
            n.channel = j.at("channel").get<std::string>();
            n.title = j.value("title", "");
            n.text = j.value("text", "");
            n.smallIcon = j.value("smallIcon", "");
            n.largeIcon = j.value("largeIcon", "");
            auto when = DateTime::ParseIso(j.at("fireTime").get<std::string>());
            // An unreadable time costs only this entry; a missing id, channel or fireTime throws
            // and empties the whole list.
            if (!when) continue;
            n.fireTime = *when;
            n.repeatSeconds = j.value("repeatSeconds", int64_t(0));
            n.bigText = j.value("bigText", false);
            // Keeps new ids above the loaded ones: after 3 and 7 the next is at least 8.
            _nextId = std::max(_nextId, n.id + 1);
            _scheduled.push_back(std::move(n));
        }
    } catch (const std::exception& e) {
        LogError() << "notifications: " << _file << " unreadable (" << e.what() << "); starting with none";
        _scheduled.clear();
    }
}

void LocalNotifications::Persist() {
    if (_file.empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (auto& n : _scheduled) list.push_back(ToJson(n));
    // Written beside the store and renamed over it, so a failed write leaves the previous schedule
    // in place. The inner block closes the stream before the rename.
    std::string tmp = _file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << nlohmann::json{{"scheduled", list}}.dump(1) << "\n";
        if (!out.flush()) {
            LogError() << "notifications: cannot write " << tmp;
            std::remove(tmp.c_str());
            return;
        }
    }
    chmod(tmp.c_str(), 0600);
    if (std::rename(tmp.c_str(), _file.c_str()) != 0) {
        LogError() << "notifications: cannot replace " << _file;
        std::remove(tmp.c_str());
    }
}

bool LocalNotifications::DeliverToDesktop(const LocalNotification& n) {
#if defined(LEXORRA_HAVE_DBUS)
    // Without a session bus libdbus would try to launch one; a reminder is not worth that.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        LogInfo() << "notifications: no session bus; \"" << n.text << "\" not shown";
        return false;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &err);
    if (!bus) {
        LogInfo() << "notifications: no session bus (" << (err.message ? err.message : "?") << "); \""
                  << n.text << "\" not shown";
        dbus_error_free(&err);
        return false;
    }
    DBusMessage* msg = dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                    "org.freedesktop.Notifications", "Notify");
    const char* app = n.title.c_str();
    dbus_uint32_t replaces = 0;
    const char* icon = n.largeIcon.c_str();
    const char* summary = n.title.c_str();
    const char* body = n.text.c_str();
    dbus_int32_t timeout = -1;
    DBusMessageIter args, array, dict;
    dbus_message_iter_init_append(msg, &args);
    // Notify takes its arguments by position, so this order must stay: app name, id to replace (0
    // for none), icon, summary, body, actions, hints, timeout (-1 leaves it to the daemon).
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &array);  // no actions
    dbus_message_iter_close_container(&args, &array);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);  // no hints
    dbus_message_iter_close_container(&args, &dict);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
    // Fire and forget: a missing notification daemon must never hold the frame.
    dbus_message_set_no_reply(msg, TRUE);
    bool sent = dbus_connection_send(bus, msg, nullptr);
    dbus_connection_flush(bus);
    dbus_message_unref(msg);
    // dbus_bus_get returns a connection shared within the process, so only the reference is given
    // back and the connection is not closed.
    dbus_connection_unref(bus);
    LogInfo() << "notifications: shown on " << n.channel << ": \"" << n.text << "\"";
    return sent;
#else
    LogInfo() << "notifications: due on " << n.channel << ": \"" << n.text << "\" (no desktop service in this build)";
    return false;
#endif
}

// Clears memory only: nothing is persisted here, so the store file stays as it is.
void LocalNotifications::Reset() {
    _channels.clear();
    _scheduled.clear();
    _file.clear();
    _nextId = 1;
    _delivery = nullptr;
}

}  // namespace lx
