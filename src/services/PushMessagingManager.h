#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"

namespace lx {

// Push-message registration, once analytics is ready. The game does nothing with push messages
// but log them; the desktop has no push service, so the two notifications are raised only by a
// platform that has one (and by tests).
class PushMessagingManager : public Component {
public:
    static inline Event<std::string> TokenReceived;  // the registration token
    static inline Event<std::string> MessageReceived;  // the sender

    static void Register();
    void Awake() override;
    void OnDestroy() override;

private:
    void Subscribe();
    unsigned long long _initialized = 0, _token = 0, _message = 0;
    bool _waiting = false, _subscribed = false;
};

}  // namespace lx
