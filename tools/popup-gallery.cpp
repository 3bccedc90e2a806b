// Renders the popups and house ads as the player sees them, one PNG each, for review:
//   popup-gallery [--out DIR]
// Each is shown over the game's background and photographed at the moments that matter
// (tutorial pages after their buttons fade in, the clip's frames, its end card, the card).
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <functional>
#include <string>

#include "ads/AdManager.h"
#include "ads/AdNetworkController.h"
#include "ads/HouseAdView.h"
#include "platform/App.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "screens/tutorial/TutorialsMenuController.h"
#include "ui/ShowHintDialog.h"
#include "ui/WatchAdPopupController.h"

using namespace lx;
namespace fs = std::filesystem;

namespace {
std::string g_out = "popup-gallery";
int g_failures = 0;

// Counts a second as 60 frames. Adding 0.5 rounds to the nearest frame, so a product that lands
// just under a whole number does not lose one: 0.6 seconds gives 36 frames.
void Run(double seconds) {
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) App::Instance().Frame();
}

// A failed shot is reported and counted, and the gallery carries on; main turns the count into the
// exit code.
void Shot(const std::string& name) {
    std::string error, path = g_out + "/" + name + ".png";
    if (!App::Instance().ScreenshotNow(path, error)) {
        std::fprintf(stderr, "popup-gallery: %s: %s\n", path.c_str(), error.c_str());
        ++g_failures;
    } else {
        std::printf("%s\n", path.c_str());
    }
}

// Called before each popup is added, which makes it the earlier child of the root.
Node* Backdrop() {
    Node* n = Scene::Root().CreateChild("Backdrop");
    n->StretchToParent();
    n->AddComponent<Image>()->SetSprite("Sprites/UI/Background");
    return n;
}

// Walks the children by index, which relies on the list not shrinking during the loop. The 6
// frames afterwards let the destruction take effect before the next section builds its own
// backdrop.
void Clean() {
    for (size_t i = 0; i < Scene::Root().ChildCount(); ++i) Scene::Root().Child(i)->Destroy();
    Run(0.1);
}
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) g_out = argv[++i];
        else { std::fprintf(stderr, "usage: popup-gallery [--out DIR]\n"); return 2; }
    }
    fs::create_directories(g_out);
    AppOptions options;
    options.headless = true;
    // Its own folder: one game runs per data folder, and two galleries may run at once.
    options.dataDir = (fs::temp_directory_path() / ("lexorra-popup-gallery-" + std::to_string(::getpid()))).string();
    fs::create_directories(options.dataDir);
    std::string error;
    if (!App::Instance().Init(options, error)) {
        std::fprintf(stderr, "popup-gallery: %s\n", error.c_str());
        return 1;
    }
    Log::SetQuiet(true);
    ShowHintDialog::Register();
    WatchAdPopupController::Register();
    TutorialsMenuController::Register();

    Backdrop();
    Layout::Instantiate("Hint", &Scene::Root());
    ShowHintDialog::Instance()->Show("IT FALLS FROM THE SKY AND ENDS IN COLOURS");
    Run(0.6);
    Shot("hint");
    Clean();

    Backdrop();
    Layout::Instantiate("WatchAdPopup", &Scene::Root());
    WatchAdPopupController::Instance()->Show();
    Run(0.6);
    Shot("watch-ad");
    Clean();

    Backdrop();
    Layout::Instantiate("Tutorials", &Scene::Root());
    TutorialsMenuController::Instance()->Show();
    Run(2.2);
    Shot("tutorial-page-1");
    TutorialsMenuController::Instance()->OnTapAnywhere();
    Run(2.7);
    Shot("tutorial-page-2");
    Clean();

    Backdrop();
    AdManager::Init();
    Run(0.3);  // the clip decodes over its first frames
    AdManager::ShowRewarded(50);
    for (double at : {0.5, 1.0, 1.0, 1.0, 1.0, 1.0}) {
        Run(at);
        static int frame = 0;
        Shot("house-video-" + std::to_string(++frame));
    }
    Run(0.6);
    Shot("house-video-end");
    Run(2);
    Clean();

    Backdrop();
    AdManager::Reset();
    AdNetworkController::Instance().Sdk().SetLoadFailure(true);
    AdManager::Init();
    Run(0.1);
    AdManager::ShowRewarded(50);
    Run(1.2);
    Shot("house-card");
    Clean();

    App::Instance().Shutdown();
    std::error_code ec;
    fs::remove_all(options.dataDir, ec);
    return g_failures ? 1 : 0;
}
