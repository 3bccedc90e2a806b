#pragma once
#include "platform/Event.h"

namespace lx {

// The application going to the background (true) and coming back (false). On the desktop the
// window losing and regaining focus counts, as on a phone the app leaving the screen does; the
// harness raises it with "app pause|resume".
struct AppLifecycle {
    static inline Event<bool> onApplicationPause;
};

}  // namespace lx
