#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace lx {

class Image;
class Texture;

// A short silent clip (an animated GIF file) played into the node's Image: the engine's video
// player for promotion clips. Prepare loads it; Play runs its frames at their own delays and
// loops. A frame is drawn only when the picture changes.
class ClipPlayer : public Component {
public:
    std::string url;  // a local file

    // Loads `url`; false (and not prepared) when it is missing or not a clip.
    bool Prepare();
    bool IsPrepared() const { return !_frames.empty(); }
    void Play();
    void Stop() { _playing = false; }
    bool IsPlaying() const { return _playing; }
    size_t FrameCount() const { return _frames.size(); }
    int CurrentFrame() const { return _frame; }

    void Update() override;

private:
    void Show(int frame);
    std::vector<std::shared_ptr<Texture>> _frames;
    std::vector<double> _delays;  // seconds
    std::string _loaded;
    bool _playing = false;
    int _frame = 0;
    double _next = 0;  // unscaled time of the next frame
};

}  // namespace lx
