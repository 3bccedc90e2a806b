#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"

namespace lx {

class Image;

// Sprite-swap animation on the node's Image. Time is the frame clock's scaled time unless
// `unscaledTime`; a long frame may cross several animation frames, and every event on a
// crossed frame still fires, in order.
class FrameAnimation : public Component {
public:
    struct ClipEvent { int frame = 0; std::string name; };
    struct Clip {
        std::string name;
        std::vector<std::string> frames;   // sprite resource paths
        std::vector<float> durations;      // per frame; a shorter list repeats its last value
        bool loop = false;
        std::vector<ClipEvent> events;     // fired when the frame is entered
        float Duration(size_t frame) const;
    };

    // Fires clip event names, and "end" when a non-looping clip finishes.
    Event<std::string> onEvent;
    bool unscaledTime = false;
    std::string playOnStart;  // clip played by Start when set

    void AddClip(Clip clip);  // replaces a clip of the same name
    const Clip* FindClip(const std::string& name) const;
    const std::vector<Clip>& Clips() const { return _clips; }
    bool Play(const std::string& clip);  // false when there is no such clip (or it has no frames)
    void Stop();
    bool IsPlaying() const { return _playing; }
    const std::string& CurrentClip() const { return _current; }
    int CurrentFrame() const { return _frame; }

    void Start() override;
    void Update() override;

private:
    void EnterFrame(int frame);
    static bool ShownAgain(const Clip& clip, const std::string& path, size_t from);
    std::vector<Clip> _clips;
    std::string _current;
    int _frame = 0;
    float _elapsed = 0;
    bool _playing = false;
    unsigned _generation = 0;  // bumped by Play/Stop so handlers can restart safely
};

}  // namespace lx
