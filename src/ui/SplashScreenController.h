#pragma once
#include "platform/Component.h"
#include "platform/Routine.h"

namespace lx {

// The branded splash: waits a second from when it first showed, then loads the main scene (the
// GameManager template), which prepares the state and shows the first screen over it; the
// splash goes once that screen is up.
class SplashScreenController : public Component {
public:
    static void Register();  // the "SplashScreenController" component type
    static constexpr float kWaitSeconds = 1.f;
    void Start() override;
private:
    Routine LoadMainScene();
};

}  // namespace lx
