// What a browser test (or a developer's console) can ask the running page: the harness's state
// dump, where a node sits on the page, and the frame-time figures. Taps still come in as real
// touches and clicks through the browser.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/App.h"
#include "platform/Audio.h"
#include "platform/Automation.h"
#include "platform/LaterFiles.h"
#include "platform/Node.h"
#include "platform/Renderer.h"
#include "platform/Resources.h"
#include "platform/Texture.h"
#include "platform/WebMainLoop.h"

namespace {
std::string g_reply;  // the last reply, alive until the next call
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* lexorra_web_state() {
    g_reply = lx::Automation::Dump().dump();
    return g_reply.c_str();
}

// The node's centre in the canvas's CSS pixels, or "null" when no active node has that name.
EMSCRIPTEN_KEEPALIVE const char* lexorra_web_node(const char* nameOrPath) {
    lx::Node* node = lx::Automation::FindNode(nameOrPath ? nameOrPath : "");
    lx::Renderer* r = lx::App::Instance().GetRenderer();
    if (!node || !r) return "null";
    lx::Vec2 c = r->CanvasToWindow(node->WorldMatrix().Apply(node->LocalRect().Center()));
    g_reply = "{\"x\":" + std::to_string(c.x) + ",\"y\":" + std::to_string(c.y) + "}";
    return g_reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* lexorra_web_frame_stats() {
    g_reply = lx::WebFrameStatsJson();
    return g_reply.c_str();
}

// What the start went without and has not arrived yet, and the clips sounding now.
EMSCRIPTEN_KEEPALIVE const char* lexorra_web_later() {
    g_reply = nlohmann::json{{"pending", lx::LaterFiles::PendingFiles()}, {"sounding", lx::Audio::SoundingClips()}}.dump();
    return g_reply.c_str();
}

// A picture as the game would draw it now (its pixels made if they were let go): its pixel
// size, the serial that changes when it is made again, and whether its font lacked an emoji.
EMSCRIPTEN_KEEPALIVE const char* lexorra_web_picture(const char* path) {
    auto texture = lx::Resources::LoadTexture(path ? path : "");
    if (!texture || !texture->Surface()) return "null";
    g_reply = nlohmann::json{{"width", texture->Width()}, {"height", texture->Height()}, {"serial", texture->Serial()},
                             {"lacksEmoji", lx::Resources::LacksEmoji(path)}}.dump();
    return g_reply.c_str();
}

}  // extern "C"
#endif  // __EMSCRIPTEN__
