#pragma once
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"
#include "services/AnalyticsQueue.h"
#include "platform/Event.h"

namespace lx {

// The analytics and attribution facade. Every call queues one JSON line {"name", "params",
// "time", "seq"} in events.jsonl in the data folder (so tests and QA can read what the game
// reported), and a background loop sends the queue to the server's /v1/events. Calls never
// throw and never wait; a failed write is logged.
class AnalyticsManager : public Component {
public:
    using Value = std::variant<std::string, double>;
    using Parameter = std::pair<std::string, Value>;

    static AnalyticsManager* Instance() { return _instance; }
    static void Register();  // the "AnalyticsManager" component type

    // Raised once the analytics service is ready (here: when the component starts).
    static inline Event<> Initialized;
    static bool IsInitialized() { return _initialized; }

    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);
    // The engine's own custom-event analytics (level starts go there too).
    static void CustomEvent(const std::string& name);
    // Attribution milestone by its token; written as "attribution" with {"token"}.
    static void TrackAttributionEvent(const std::string& token);
    // The standard ad-impression event with its six parameters.
    static void LogAdImpression(const std::string& adPlatform, const std::string& adSource,
                                const std::string& adUnitName, const std::string& adFormat, double value);

    // Where the lines go ("<data dir>/events.jsonl"); tests may point it elsewhere.
    static std::string EventsFile();
    static void SetEventsFile(const std::string& path) { _file = path; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The queue of events the server has not accepted yet (in the events file).
    static AnalyticsQueue& Queue();

private:
    Routine SendLoop();
    static inline std::unique_ptr<AnalyticsQueue> _queue;
    static void Write(const std::string& name, const std::vector<Parameter>& parameters, const char* channel);
    static inline AnalyticsManager* _instance = nullptr;
    static inline bool _initialized = false;
    static inline std::string _file;
};

}  // namespace lx
