/*
 * Parses a line-based script into commands and plays them against the running scene, for driving
 * the game without a person. LoadText checks each line and appends it to _commands; Step then runs
 * commands from _pc until one needs frames to pass, leaving the rest to later calls. What spans
 * steps sits in _waitFrames, _waitUntil and _typing, and is finished before the next command
 * starts. Any failure goes through Fail, which ends the script and keeps the message. Screens,
 * popups, globals, screenshots and the answer come from callbacks that may be unset, so each use
 * tests for that first.
 */
#include "platform/Automation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/App.h"
#include "platform/CanvasGroup.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/FilePreferenceStore.h"
#include "platform/Http.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/ThreadDispatcher.h"
#include "platform/WebSocket.h"
#include <SDL.h>
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/UrlOpener.h"

namespace lx {

namespace {
// Turns script seconds into steps: "wait 0.5" becomes 30 of them.
constexpr double kFrame = 1.0 / 60.0;
// At 60 frames a second this is 5,184,000 frames, which fits even a 32-bit long as returned by
// lround.
constexpr double kMaxWaitSeconds = 86400;  // one day of virtual time

// "\r" is stripped too, so scripts with Windows line endings parse. A string of nothing but blanks
// gives "".
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Effective opacity of a node: product of CanvasGroup alphas on the way up.
float GroupAlpha(const Node* n) {
    // The node's own group counts as well as its ancestors': 0.5 inside 0.5 gives 0.25, and a
    // single 0 hides everything below it.
    float a = 1;
    for (; n; n = n->Parent())
        if (auto* g = n->GetComponent<CanvasGroup>()) a *= g->alpha;
    return a;
}
}  // namespace

bool Automation::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    std::ifstream in(path);
    // A directory is refused explicitly because opening one as a stream can succeed on some
    // platforms. The error_code overload keeps the check from throwing.
    if (std::filesystem::is_directory(path, ec) || !in) { error = "cannot read script " + path; return false; }
    std::stringstream ss;
    ss << in.rdbuf();
    return LoadText(ss.str(), error);
}

// Checks the whole script before it runs, so a typo near the end shows up at once and not after
// minutes of play. Run relies on these checks and does not repeat them. A new verb needs an entry
// in this list and a branch in Run.
bool Automation::LoadText(const std::string& text, std::string& error) {
    static const std::vector<std::string> verbs = {"wait", "tap", "type", "key", "clock", "expect",
                                                   "expect-screen", "expect-global", "screenshot", "dump", "open", "quit",
                                                   "expect-absent", "disk", "text", "focus", "expect-link",
                                                   "expect-clipboard", "expect-sprite", "play", "solve", "kill"};
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and # lines are skipped, so messages give the number an editor
        // shows.
        ++lineNo;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        Command c;
        c.line = lineNo;
        // Only a space ends the verb; a tab there would stay part of it and be rejected as
        // unknown.
        size_t sp = line.find(' ');
        c.verb = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));
        if (std::find(verbs.begin(), verbs.end(), c.verb) == verbs.end()) {
            error = "script line " + std::to_string(lineNo) + ": unknown command \"" + c.verb + "\"";
            return false;
        }
        if (c.verb == "expect" || c.verb == "expect-global" || c.verb == "expect-sprite") {
            // "expect Title Hello  World" gives arg "Title" and arg2 "Hello  World". With no
            // second part arg2 is "", which expects an empty value.
            size_t s2 = rest.find(' ');
            c.arg = rest.substr(0, s2);
            c.arg2 = s2 == std::string::npos ? "" : rest.substr(s2 + 1);  // exact text, inner blanks kept
        } else if (c.verb == "text") {
            // Cut from the line and not from rest, so "text   hi" keeps two leading blanks.
            // Trailing ones went when the line was trimmed.
            c.arg = sp == std::string::npos ? "" : line.substr(sp + 1);  // typed as is, blanks included
        } else {
            c.arg = rest;
        }
        // The number check below reads c.arg[0], so an empty argument has to be turned away first.
        bool needsArg = c.verb != "quit" && c.verb != "solve" && c.verb != "kill";
        if (needsArg && c.arg.empty()) {
            error = "script line " + std::to_string(lineNo) + ": " + c.verb + " needs an argument";
            return false;
        }
        if (c.verb == "wait" || c.verb == "clock") {
            std::string num = c.arg[0] == '+' ? c.arg.substr(1) : c.arg;
            char* end = nullptr;
            double v = std::strtod(num.c_str(), &end);
            // *end rejects trailing characters such as "5s"; isfinite rejects "inf" and "nan",
            // which strtod accepts and which the v < 0 test alone would let through.
            if (!end || *end || v < 0 || !std::isfinite(v)) {
                error = "script line " + std::to_string(lineNo) + ": " + c.verb + " wants a number, got " + c.arg;
                return false;
            }
            // Longer waits would run for hours of frames (or overflow the frame count).
            if (c.verb == "wait" && v > kMaxWaitSeconds) {
                error = "script line " + std::to_string(lineNo) + ": wait wants 0 to 86400 seconds, got " + c.arg;
                return false;
            }
        }
        // Fixed word sets are settled here, for focus, disk and key alike, so Run can map them
        // with a plain ?: whose last branch stands for the one word left.
        if (c.verb == "focus" && c.arg != "lost" && c.arg != "gained") {
            error = "script line " + std::to_string(lineNo) + ": focus wants lost or gained";
            return false;
        }
        if (c.verb == "disk" && c.arg != "full" && c.arg != "readonly" && c.arg != "ok") {
            error = "script line " + std::to_string(lineNo) + ": disk wants full, readonly or ok";
            return false;
        }
        if (c.verb == "key" && c.arg != "escape" && c.arg != "backspace") {
            error = "script line " + std::to_string(lineNo) + ": key wants escape or backspace";
            return false;
        }
        _commands.push_back(c);
    }
    return true;
}

// A name with a slash is a path from the scene root, with an optional "Root/" in front:
// "Root/Menu/Play" and "Menu/Play" find the same node. Any other name is searched for among all
// active nodes. Null when nothing active matches.
Node* Automation::FindNode(const std::string& nameOrPath) {
    std::vector<Node*> active;
    Scene::CollectActive(Scene::Root(), active);
    if (nameOrPath.find('/') != std::string::npos) {
        std::string path = nameOrPath;
        if (path.rfind("Root/", 0) == 0) path = path.substr(5);
        Node* n = Scene::Root().FindPath(path);
        return n && n->ActiveInHierarchy() ? n : nullptr;
    }
    // Backwards through draw order, so of several nodes with one name the topmost wins. Nodes
    // already marked for destruction are passed over, or a closing screen could hide its
    // replacement.
    for (auto it = active.rbegin(); it != active.rend(); ++it)
        if ((*it)->Name() == nameOrPath && !(*it)->IsPendingDestroy()) return *it;
    return nullptr;
}

// Taps only what a finger could reach: the raycast at the node's centre must hit the node,
// something inside it or something that contains it. A label inside a button passes, since the
// button catches the touch; a popup lying over both does not. node must not be null.
bool Automation::Tap(Node* node, std::string& why) {
    Vec2 centre = node->WorldMatrix().Apply(node->LocalRect().Center());
    Node* hit = EventSystem::Raycast(centre);
    if (!hit || (hit != node && !hit->IsDescendantOf(node) && !node->IsDescendantOf(hit))) {
        why = "not tappable: " + node->Path() + (hit ? " is covered by " + hit->Path() : " catches no input");
        return false;
    }
    // The tap goes to the node the script named, even when the ray hit its parent or child.
    EventSystem::TapNode(node);
    return true;
}

// Maps node name to shown text, which is what expect compares with. Being covered by another node
// is not tested here, only activity and opacity.
nlohmann::json Automation::VisibleTexts() {
    nlohmann::json out = nlohmann::json::object();
    std::vector<Node*> active;
    Scene::CollectActive(Scene::Root(), active);
    for (Node* n : active) {  // draw order: a later (topmost) node overwrites an earlier one
        auto* t = n->GetComponent<Text>();
        // Invisible texts are skipped before the write below, so a faded-out node cannot replace a
        // visible one of the same name.
        if (!t || !t->IsActiveAndEnabled() || t->color.a <= 0 || GroupAlpha(n) <= 0) continue;
        out[n->Name()] = t->PlainText();
    }
    return out;
}

nlohmann::json Automation::Dump() {
    nlohmann::json d;
    std::string screen = currentScreen ? currentScreen() : "";
    // No screen is written as null, so a reader can tell it from a screen name.
    d["screen"] = screen.empty() ? nlohmann::json(nullptr) : nlohmann::json(screen);
    d["popups"] = openPopups ? nlohmann::json(openPopups()) : nlohmann::json::array();
    d["globals"] = globals ? globals() : nlohmann::json::object();
    d["texts"] = VisibleTexts();
    nlohmann::json roots = nlohmann::json::array();
    for (auto& c : Scene::Root().Children())
        if (c->ActiveInHierarchy()) roots.push_back(c->Name());
    d["roots"] = roots;
    d["now"] = WallClock::Now().ToIso();
    d["links"] = UrlOpener::Opened();  // links the game opened, in order
    return d;
}

bool Automation::Fail(const Command& c, const std::string& why) {
    _failure = "script line " + std::to_string(c.line) + " (" + c.verb + (c.arg.empty() ? "" : " " + c.arg) + "): " + why;
    _done = true;
    return false;
}

// Frames in virtual time can pass far faster than a server answers, so a wait stands still while
// requests, connections or dispatched work are outstanding. In real time the clock itself gives
// them time.
bool Automation::HoldingForReplies() const {
    return !_done && !_realTime && _waitFrames > 0 &&
           (Http::InFlight() > 0 || WebSocket::Connecting() > 0 || ThreadDispatcher::Pending() > 0);
}

// Infinity means nothing is left to do, 0 that Step should be called now. Only a real-time wait
// gives a value in between, clamped at 0 once its deadline has passed.
double Automation::SecondsUntilDue() const {
    if (_done) return std::numeric_limits<double>::infinity();
    if (_realTime && _waitFrames > 0) return std::max(0.0, _waitUntil - Time::UnscaledTime());
    return 0;
}

// Advances the script by one frame; true while there is more to do. The order matters: a wait runs
// out first, then pending letters are typed, and only then are new commands read.
bool Automation::Step() {
    if (_done) return false;
    if (_realTime && _waitFrames > 0) {
        if (Time::UnscaledTime() < _waitUntil) return true;
        // In real time the count only marks that a wait is on; the deadline decides. Clearing it
        // lets this same step go on to the next command.
        _waitFrames = 0;
    }
    if (_waitFrames > 0) {
        // Outstanding replies hold the wait (see HoldingForReplies).
        if (HoldingForReplies()) return true;
        // "wait 0.05" sets 3: the next three steps use it up and the fourth carries on.
        --_waitFrames;
        return true;
    }
    // One letter a step, so the game gets a frame between keys: "cat" taps Key_C, Key_A and Key_T
    // on three successive steps.
    if (!_typing.empty()) {
        std::string key = std::string("Key_") + char(std::toupper((unsigned char)_typing[0]));
        _typing.erase(0, 1);
        Node* n = FindNode(key);
        std::string why;
        if (!n) return Fail(*_typingCmd, "no key " + key + " on screen");
        if (!Tap(n, why)) return Fail(*_typingCmd, why);
        return true;
    }
    // Run commands until one needs to span frames.
    while (_pc < _commands.size()) {
        // _pc moves on before the command runs, so a command that spans steps is not started
        // again.
        const Command& c = _commands[_pc++];
        // Run returns false for a failure and for quit; both have set _done by then.
        if (!Run(c)) return !_done;
        // A tap or key ends the step so the game can react before the next command looks at it. A
        // wait that rounds to 0 frames, such as 0.005 s, does not.
        if (_waitFrames > 0 || !_typing.empty() || c.verb == "tap" || c.verb == "key") return true;
    }
    _done = true;
    return false;
}

// Carries out one command; false means the script is over. Waits and typing are only set up here,
// and Step works them off.
bool Automation::Run(const Command& c) {
    if (c.verb == "wait") {
        double seconds = std::strtod(c.arg.c_str(), nullptr);
        // Both measures are set, as Step picks one by _realTime: the frame count in virtual time,
        // the deadline in real time.
        _waitFrames = std::lround(seconds / kFrame);
        _waitUntil = Time::UnscaledTime() + seconds;
        return true;
    }
    if (c.verb == "clock") {
        // The argument is in hours and is added with or without the plus: "clock +1.5" and "clock
        // 1.5" both move the wall clock on by 5400 s.
        WallClock::Advance(std::strtod((c.arg[0] == '+' ? c.arg.substr(1) : c.arg).c_str(), nullptr) * 3600.0);
        return true;
    }
    if (c.verb == "tap") {
        Node* n = FindNode(c.arg);
        if (!n) return Fail(c, "no active node " + c.arg);
        std::string why;
        if (!Tap(n, why)) return Fail(c, why);
        return true;
    }
    if (c.verb == "type") {
        // Checked in full before the first tap, so a bad word leaves nothing half typed.
        for (char ch : c.arg)
            if (!std::isalpha((unsigned char)ch)) return Fail(c, "type wants letters only");
        _typing = c.arg;
        // Points into _commands so a later failure names this line; the vector must not grow until
        // the letters are used up.
        _typingCmd = &c;
        return true;
    }
    if (c.verb == "solve") {
        std::string letters;
        // Keeps the letters only, as there is a key lookup for each one: "it's" is typed as ITS.
        for (char ch : currentAnswer ? currentAnswer() : std::string())
            if (std::isalpha((unsigned char)ch)) letters += char(std::toupper((unsigned char)ch));
        if (letters.empty()) return Fail(c, "no answer on the board");
        _typing = letters;
        _typingCmd = &c;
        return true;
    }
    if (c.verb == "key") {
        KeyEvent e;
        e.key = c.arg == "escape" ? Key::Escape : Key::Backspace;
        EventSystem::KeyDown(e);
        return true;
    }
    if (c.verb == "expect") {
        auto texts = VisibleTexts();
        if (!texts.contains(c.arg)) return Fail(c, "no visible text node " + c.arg);
        std::string shown = texts[c.arg].get<std::string>();
        if (shown != c.arg2) return Fail(c, "shows \"" + shown + "\", expected \"" + c.arg2 + "\"");
        return true;
    }
    if (c.verb == "expect-global") {
        nlohmann::json all = globals ? globals() : nlohmann::json::object();
        if (!all.contains(c.arg)) return Fail(c, "no global " + c.arg);
        const nlohmann::json& v = all[c.arg];
        // Strings are compared without JSON quotes, anything else in its JSON form, so a script
        // writes 12 or true as they are.
        std::string shown = v.is_string() ? v.get<std::string>() : v.dump();
        if (shown != c.arg2) return Fail(c, "is " + shown + ", expected " + c.arg2);
        return true;
    }
    if (c.verb == "expect-absent") {
        // Stricter than the opposite of expect: an active node of that name counts as present even
        // without text or at zero opacity.
        if (VisibleTexts().contains(c.arg) || FindNode(c.arg)) return Fail(c, c.arg + " is visible");
        return true;
    }
    if (c.verb == "disk") {
        // The player's disk as the store's writes will find it from now on.
        FilePreferenceStore::InjectWriteError(c.arg == "full" ? ENOSPC : c.arg == "readonly" ? EROFS : 0);
        return true;
    }
    if (c.verb == "expect-sprite") {
        Node* n = FindNode(c.arg);
        if (!n) return Fail(c, "no active node " + c.arg);
        auto* img = n->GetComponent<Image>();
        // The node's own image comes first; one below it is used only when it has none, so a
        // script can name the button and not its icon.
        if (!img) img = n->GetComponentInChildren<Image>(false);
        if (!img) return Fail(c, "no image on or under " + c.arg);
        if (img->spritePath != c.arg2)
            return Fail(c, "shows \"" + img->spritePath + "\", expected \"" + c.arg2 + "\"");
        return true;
    }
    if (c.verb == "expect-screen") {
        std::string screen = currentScreen ? currentScreen() : "";
        if (screen != c.arg) return Fail(c, "current screen is " + (screen.empty() ? std::string("none") : screen));
        return true;
    }
    if (c.verb == "screenshot") {
        std::string err;
        // Without a callback the script fails here and does not go on as if the picture had been
        // written.
        if (!screenshot) return Fail(c, "no renderer");
        if (!screenshot(c.arg, err)) return Fail(c, err);
        return true;
    }
    if (c.verb == "dump") {
        std::ofstream out(c.arg);
        if (!out) return Fail(c, "cannot write " + c.arg);
        out << Dump().dump(2) << "\n";
        return true;
    }
    if (c.verb == "play") {
        std::string why;
        if (!playMode) return Fail(c, "no play screen");
        if (!playMode(c.arg, why)) return Fail(c, why);
        return true;
    }
    if (c.verb == "focus") {
        App::Instance().NotifyFocus(c.arg == "gained");
        return true;
    }
    if (c.verb == "expect-link") {
        // "expect-link N URL": exactly N links opened so far, the last being URL (N alone: none
        // or only that many).
        const auto& opened = UrlOpener::Opened();
        size_t sp = c.arg.find(' ');
        std::string count = c.arg.substr(0, sp), url = sp == std::string::npos ? "" : c.arg.substr(sp + 1);
        // The counts are compared as text, so N must be written plainly: "02" does not match 2.
        if (std::to_string(opened.size()) != count)
            return Fail(c, std::to_string(opened.size()) + " links opened" +
                               (opened.empty() ? std::string() : ", last " + opened.back()));
        if (!url.empty() && opened.back() != url) return Fail(c, "last link is " + opened.back());
        return true;
    }
    if (c.verb == "expect-clipboard") {
        if (Clipboard::Text() != c.arg) return Fail(c, "clipboard holds \"" + Clipboard::Text() + "\"");
        return true;
    }
    if (c.verb == "open") {
        std::string why;
        if (!openScreen) return Fail(c, "no screen manager");
        if (!openScreen(c.arg, why)) return Fail(c, why);
        return true;
    }
    if (c.verb == "text") {
        InputField* field = EventSystem::FocusedField();
        if (!field) return Fail(c, "no focused input field");
        // Inserts the whole string into the focused field at once, unlike type, which taps the
        // on-screen keys letter by letter.
        field->InsertText(c.arg);
        return true;
    }
    if (c.verb == "kill") {
        // As a kill -9 ends the game: no quit handler, no last save, no destructors. What a
        // relaunch finds is what had reached the disk by now. Exit 0 so a runner goes on.
        std::fflush(nullptr);
        // _Exit need not flush C streams, so the fflush before it is what saves pending output.
        std::_Exit(0);
    }
    if (c.verb == "quit") {
        // Ends without setting _failure, so stopping early counts as success; the commands after
        // it are skipped.
        _done = true;
        _pc = _commands.size();
        return false;
    }
    // Reached only by a verb that LoadText accepts but that has no branch above.
    return Fail(c, "unknown command");
}

}  // namespace lx
