#pragma once
#include "platform/Component.h"
#include "platform/Routine.h"

namespace lx {

// The branded splash: waits a second, then replaces itself with the main scene (the
// GameManager template), which then prepares the state and shows the first screen.
class SplashScreenController : public Component {
public:
    static void Register();  // the "SplashScreenController" component type
    static constexpr float kWaitSeconds = 1.f;
    void Start() override;
private:
    Routine LoadMainScene();
};

}  // namespace lx
