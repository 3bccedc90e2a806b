#include "ui/SplashScreenController.h"

#include "platform/App.h"
#include "platform/ComponentRegistry.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Scene.h"

namespace lx {

void SplashScreenController::Register() {
    ComponentRegistry::Register("SplashScreenController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<SplashScreenController>();
    });
}

void SplashScreenController::Start() {
    App::MarkStartup("splash up");
    RoutineRunner::Start(GetNode(), LoadMainScene());
}

Routine SplashScreenController::LoadMainScene() {
    co_await Wait(kWaitSeconds);
    // Templates load synchronously here, so "loading" ends within the frame; the splash leaves
    // the scene as the main scene enters it.
    App::MarkStartup("main scene loading");
    Layout::Instantiate("GameManager", &Scene::Root());
    App::MarkStartup("main scene built");
    GetNode()->Destroy();
}

}  // namespace lx
