#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lx {

// Command line of the game (and of tools that start the engine).
struct AppOptions {
    bool headless = false;
    bool demo = false;        // the engine demo screen instead of the game
    bool verbose = false;     // every log line on the console, not only warnings and errors
    bool deliverReminders = false;  // no game: show the reminders that are due, then exit
    std::string dataDir;
    std::string now;          // ISO local date-time for the wall clock
    std::optional<uint64_t> seed;
    std::string script;       // automation script
    std::string screenshot;   // render one frame to this PNG and exit
    std::string config;       // configuration file overriding the built-in defaults
    std::string ads;          // automation: "", "fail" or "dismiss"
    int windowWidth = 540, windowHeight = 960;
    // Draws at N output pixels per window point, as a phone's screen does (screenshots and
    // tests at phone densities); 1 = what the display gives.
    int density = 1;
    std::string renderer;     // auto|software|opengl|opengles2; "" = the configuration's "renderer"
    // Parses argv; on a bad argument returns false with `error` set.
    bool Parse(int argc, char** argv, std::string& error);
    static std::string Usage();
    static bool IsRendererName(const std::string& name);
};

}  // namespace lx
