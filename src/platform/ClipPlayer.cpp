/*
 * Decodes an animated image file into textures with one delay each and loops them on unscaled
 * time. Prepare has to succeed before Play has any effect. Show puts a frame into the node's
 * Image, notes when the next is due and asks the scene for an update at that time, which leads
 * back to Update.
 */
#include "platform/ClipPlayer.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "platform/Texture.h"

namespace lx {

bool ClipPlayer::Prepare() {
    // The same url keeps its frames and goes on playing; a new one drops both, even if its load
    // then fails.
    if (IsPrepared() && _loaded == url) return true;
    _frames.clear();
    _delays.clear();
    _playing = false;
    IMG_Animation* anim = url.empty() ? nullptr : IMG_LoadAnimation(url.c_str());
    if (!anim) return false;
    for (int i = 0; i < anim->count; ++i) {
        SDL_Surface* copy = SDL_ConvertSurfaceFormat(anim->frames[i], SDL_PIXELFORMAT_RGBA32, 0);
        // A frame that cannot be converted is skipped before its delay is stored, so the two lists
        // keep matching indices.
        if (!copy) continue;
        _frames.push_back(std::make_shared<Texture>(copy));
        // Browsers treat delays under 20 ms as 100 ms; so do we.
        int ms = anim->delays ? anim->delays[i] : 100;
        _delays.push_back((ms < 20 ? 100 : ms) / 1000.0);
    }
    IMG_FreeAnimation(anim);
    _loaded = url;
    if (_frames.empty()) LogError() << "clip " << url << " has no frames";
    return IsPrepared();
}

void ClipPlayer::Play() {
    if (!IsPrepared()) return;
    _playing = true;
    Show(0);
}

void ClipPlayer::Show(int frame) {
    _frame = frame;
    _next = Time::UnscaledTime() + _delays[size_t(frame)];
    if (Image* image = GetNode()->GetComponent<Image>()) {
        image->sprite = _frames[size_t(frame)];
        image->spritePath.clear();
        Node::MarkSceneDirty();
    }
    Scene::RequestUpdateIn(_delays[size_t(frame)]);
}

void ClipPlayer::Update() {
    if (!_playing || _frames.empty()) return;
    double now = Time::UnscaledTime();
    if (now < _next) {
        Scene::RequestUpdateIn(_next - now);
        return;
    }
    // Moves on by one frame however late the update is; with 3 frames, 2 is followed by 0.
    Show(int((size_t(_frame) + 1) % _frames.size()));
}

}  // namespace lx
