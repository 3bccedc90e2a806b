/*
 * Steps a node's Image through a clip's sprites on the frame clock and fires the clip's named
 * events. Play picks a clip and enters frame 0; Update collects time and sends each following
 * frame through EnterFrame, which swaps the sprite before calling handlers. A handler may call
 * Play or Stop midway, so both bump _generation, and running loops quit when their saved number no
 * longer matches.
 */
#include "platform/FrameAnimation.h"
#include "platform/Scene.h"

#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Resources.h"

namespace lx {

// With durations {0.2, 0.05}, frame 5 lasts 0.05 s; with none, every frame lasts 0.1 s.
float FrameAnimation::Clip::Duration(size_t frame) const {
    if (durations.empty()) return 0.1f;
    return durations[std::min(frame, durations.size() - 1)];
}

bool FrameAnimation::ShownAgain(const Clip& clip, const std::string& path, size_t from) {
    for (size_t i = from; i < clip.frames.size(); ++i)
        if (clip.frames[i] == path) return true;
    return false;
}

// Replacing keeps the clip's place in the vector; appending may move the clips, which invalidates
// pointers from FindClip.
void FrameAnimation::AddClip(Clip clip) {
    for (auto& c : _clips)
        if (c.name == clip.name) { c = std::move(clip); return; }
    _clips.push_back(std::move(clip));
}

const FrameAnimation::Clip* FrameAnimation::FindClip(const std::string& name) const {
    for (auto& c : _clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool FrameAnimation::Play(const std::string& name) {
    const Clip* clip = FindClip(name);
    // Checked before any state changes, so a failed Play leaves the running clip alone.
    if (!clip || clip->frames.empty()) {
        LogError() << "FrameAnimation: no clip \"" << name << "\" on " << (GetNode() ? GetNode()->Path() : "?");
        return false;
    }
    ++_generation;
    _current = name;
    _playing = true;
    _elapsed = 0;
    EnterFrame(0);
    return true;
}

void FrameAnimation::Stop() {
    ++_generation;
    _playing = false;
}

// A clip already started by a Play call before Start is kept.
void FrameAnimation::Start() {
    if (!playOnStart.empty() && !_playing) Play(playOnStart);
}

void FrameAnimation::EnterFrame(int frame) {
    const Clip* clip = FindClip(_current);
    if (!clip) return;
    _frame = frame;
    if (auto* img = GetNode()->GetComponent<Image>()) {
        const std::string& path = clip->frames[size_t(frame)];
        if (img->spritePath != path) {
            const std::string left = img->spritePath;
            if (!img->SetSprite(path)) LogError() << "FrameAnimation: missing sprite " << path;
            // A one-shot clip's frame that does not come again would only sit in the picture
            // cache beside the frames still to come: let it go now, not at the next unload.
            if (!clip->loop && !ShownAgain(*clip, left, size_t(frame)))
                Resources::ReleaseIfIdle(left);
        }
    }
    unsigned gen = _generation;
    // Copy the names: a handler may replace the clip.
    std::vector<std::string> names;
    for (auto& e : clip->events)
        if (e.frame == frame) names.push_back(e.name);
    for (auto& n : names) {
        onEvent.Invoke(n);
        // The handler started or stopped something, so the remaining names belong to a playback
        // that is over.
        if (gen != _generation) return;
    }
}

void FrameAnimation::Update() {
    if (!_playing) return;
    _elapsed += unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    unsigned gen = _generation;
    while (_playing && gen == _generation) {
        const Clip* clip = FindClip(_current);
        if (!clip) { _playing = false; return; }
        float d = clip->Duration(size_t(_frame));
        if (_elapsed < d) {
            float scale = unscaledTime ? 1.f : Time::TimeScale();
            // Converts clip time to real time: 0.06 s left at time scale 0.5 is a wake-up in 0.12
            // s. At scale 0 none is requested.
            if (scale > 0) Scene::RequestUpdateIn((d - _elapsed) / scale);
            return;
        }
        // The surplus carries over: 0.25 s against frames of 0.1 s crosses two and leaves 0.05 s
        // in the third.
        _elapsed -= d;
        int next = _frame + 1;
        if (next >= int(clip->frames.size())) {
            if (!clip->loop) {
                // Hold the last frame.
                _playing = false;
                _elapsed = 0;
                // Comes last, with the state already settled, so a handler can call Play and
                // nothing here overwrites the new playback.
                onEvent.Invoke("end");
                return;
            }
            next = 0;
            float total = 0;
            for (size_t i = 0; i < clip->frames.size(); ++i) total += clip->Duration(i);
            if (total <= 0) { _elapsed = 0; return; }  // a zero-length loop would never end
        }
        EnterFrame(next);
    }
}

}  // namespace lx
