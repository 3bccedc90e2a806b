#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lx {

class Node;

// Runs a harness script against the live game, one command per frame (a `wait` spans frames).
// Commands: wait, tap, type, key, clock, expect, expect-screen, expect-global, screenshot, dump, open, quit.
class Automation {
public:
    struct Command { int line = 0; std::string verb, arg, arg2; };

    // Game-side providers for what the engine cannot know.
    static inline std::function<std::string()> currentScreen;              // GameScreen member or ""
    static inline std::function<std::vector<std::string>()> openPopups;    // template names
    static inline std::function<nlohmann::json()> globals;                 // GlobalData values
    // Shows a screen by its member name, as a developer entry (false and a reason if it cannot).
    static inline std::function<bool(const std::string&, std::string&)> openScreen;
    // `play MODE`: the current level of that game mode on the play screen.
    static inline std::function<bool(const std::string&, std::string&)> playMode;
    // `solve`: the answer of the level on the board (its letters are typed as by `type`).
    static inline std::function<std::string()> currentAnswer;
    // Renders the current frame to a PNG (set by the app).
    static inline std::function<bool(const std::string&, std::string&)> screenshot;

    bool Load(const std::string& path, std::string& error);
    bool LoadText(const std::string& text, std::string& error);
    // Runs due commands for this frame. Returns false when the script is over (finished or failed).
    bool Step();
    // A wait of the script is holding while HTTP replies are outstanding: the frame loop then
    // lets no game time pass, so an exchange costs no script (or game) time however long the
    // machine takes, and timings stay exact.
    bool HoldingForReplies() const;
    // A windowed run sleeps between frames, so its waits count real seconds, not frames.
    void UseRealTime(bool on) { _realTime = on; }
    // Seconds until the script has work (0 = this frame, infinity = finished).
    double SecondsUntilDue() const;
    bool Finished() const { return _done; }
    bool Failed() const { return !_failure.empty(); }
    const std::string& Failure() const { return _failure; }

    // Shared by the harness and tests.
    static Node* FindNode(const std::string& nameOrPath);  // topmost active match
    static nlohmann::json VisibleTexts();
    static nlohmann::json Dump();
    static bool Tap(Node* node, std::string& why);

private:
    bool Run(const Command& c);
    bool Fail(const Command& c, const std::string& why);
    std::vector<Command> _commands;
    size_t _pc = 0;
    long _waitFrames = 0;
    bool _realTime = false;
    double _waitUntil = 0;  // real-time runs: the end of the current wait (unscaled seconds)
    std::string _typing;  // letters still to type, one a frame
    const Command* _typingCmd = nullptr;
    bool _done = false;
    std::string _failure;
};

}  // namespace lx
