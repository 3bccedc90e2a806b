#pragma once
// Shared by the screen review tools: the real game's screens on an offscreen renderer over an
// in-memory save, and a PNG of the frame as the player would see it.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Game.h"
#include "platform/App.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/SceneRenderer.h"
#include "state/GlobalData.h"

namespace lx::tools {

class OffscreenShots {
public:
    // A renderer at scale × the design size and a fresh in-memory save; false without a renderer.
    bool Start(const std::string& tool, const std::string& outDir, float scale = 0.5f) {
        _tool = tool;
        _out = outDir;
        std::filesystem::create_directories(_out);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_Init(SDL_INIT_VIDEO);
        TTF_Init();
        Renderer::Options options;
        options.headless = true;
        options.headlessScale = scale;
        if (!_renderer.Init(options)) {
            std::fprintf(stderr, "%s: no renderer\n", _tool.c_str());
            return false;
        }
        Log::SetQuiet(true);
        PreferenceStore::SetInstance(std::make_unique<MemoryPreferenceStore>());
        Config::LoadFromJson({{"developer", {{"developerMode", false}}}});
        GlobalData::ResetRuntime();
        return true;
    }
    // The screen manager and every screen, as at start-up; one second of virtual time.
    void BuildScreens() {
        Scene::Root().StretchToParent();
        RegisterGameComponents();
        Layout::Instantiate("UIManager", &Scene::Root())->StretchToParent();
        App::RunVirtualSeconds(1);
    }
    void Shot(const std::string& name) {
        _renderer.Clear();
        RenderScene(_renderer, Scene::Root());
        std::string path = _out + "/" + name + ".png";
        if (!_renderer.Screenshot(path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", _tool.c_str(), path.c_str());
            ++_failures;
        } else {
            std::printf("%s\n", path.c_str());
        }
        _renderer.Present();
    }
    int Finish() {
        Scene::Reset();
        _renderer.Shutdown();
        return _failures ? 1 : 0;
    }

private:
    Renderer _renderer;
    std::string _tool, _out;
    int _failures = 0;
};

}  // namespace lx::tools
