#include "ui/SplashScreenController.h"

#include "platform/App.h"
#include "platform/ComponentRegistry.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/PageSplash.h"
#include "platform/Scene.h"
#include "ui/UIBaseBox.h"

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
    // The second counts from when the splash first showed: in a browser that is the page's own
    // splash, up while the module and the data downloaded, and the page's clock tells.
    if (PageSplash::SecondsShown() > 0) co_await Until([] { return PageSplash::SecondsShown() >= kWaitSeconds; });
    else co_await Wait(kWaitSeconds);
    // Templates load synchronously here, so "loading" ends within the frame; the main scene
    // then prepares the state and builds its screens over the next frames. The splash stays
    // under them until the first screen shows, so no empty frame comes between.
    App::MarkStartup("main scene loading");
    Layout::Instantiate("GameManager", &Scene::Root());
    co_await Until([] { return UIBaseBox::CurrentBox() != nullptr; });
    App::MarkStartup("main scene shown");
    GetNode()->Destroy();
}

}  // namespace lx
