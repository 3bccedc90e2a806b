/*
 * Reads the command line into the fields of AppOptions and refuses bad values before anything
 * starts. Parse walks the arguments once, left to right: one local helper recognises a flag in
 * either spelling, the other fetches its text and may move the index on. The first bad argument
 * ends the walk with a message in error, and fields set before it keep their new values. App::Init
 * uses the same renderer check for the name in the configuration file.
 */
#include "platform/AppOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Clock.h"

namespace lx {

std::string AppOptions::Usage() {
    return "usage: lexorra [--headless] [--demo] [--verbose] [--data-dir DIR] [--now YYYY-MM-DDTHH:MM:SS] [--seed N]\n"
           "               [--script FILE] [--screenshot FILE.png] [--config FILE] [--ads fail|dismiss]\n"
           "               [--window WxH] [--density N] [--renderer auto|software|opengl|opengles2]\n"
           "       lexorra --deliver-reminders [--data-dir DIR]   (the reminder timer's run: show what is due)\n";
}

// The match is exact and case-sensitive, and an empty name fails, so App::Init tests for an empty
// choice before it asks here.
bool AppOptions::IsRendererName(const std::string& name) {
    return name == "auto" || name == "software" || name == "opengl" || name == "opengles2";
}

// A false return doesn't have to mean a mistake: --help also returns false, with error set to the
// bare word "help", which the caller must tell apart. When a flag is repeated, the later value
// wins.
bool AppOptions::Parse(int argc, char** argv, std::string& error) {
    // Takes "--seed=7" or "--seed 7"; the second form advances i, so the loop skips the value.
    // "--seed=" succeeds with an empty string, so emptiness is left to each flag's own check.
    auto value = [&](int& i, const std::string& flag, std::string& out) {
        std::string a = argv[i];
        if (a.size() > flag.size() && a.compare(0, flag.size() + 1, flag + "=") == 0) {
            out = a.substr(flag.size() + 1);
            return true;
        }
        if (i + 1 >= argc) { error = flag + " needs a value"; return false; }
        out = argv[++i];
        return true;
    };
    // The "=" keeps longer words out: "--seeds" is not "--seed" and ends as an unknown argument.
    auto is = [&](int i, const char* flag) {
        std::string a = argv[i], f = flag;
        return a == f || a.rfind(f + "=", 0) == 0;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], v;
        if (a == "--headless") headless = true;
        else if (a == "--demo") demo = true;
        else if (a == "--deliver-reminders") deliverReminders = true;
        else if (a == "--verbose" || a == "-v") verbose = true;
        else if (is(i, "--data-dir")) {
            if (!value(i, "--data-dir", dataDir)) return false;
            // An empty folder name would fall back to the player's real save.
            if (dataDir.empty()) { error = "--data-dir wants a folder, got an empty name"; return false; }
        }
        else if (is(i, "--now")) {
            if (!value(i, "--now", now)) return false;
            // App::Init dereferences the parsed time without testing it, so a malformed one has to
            // stop here.
            if (!DateTime::ParseIso(now)) { error = "--now wants YYYY-MM-DDTHH:MM:SS, got " + now; return false; }
        }
        else if (is(i, "--seed")) {
            if (!value(i, "--seed", v)) return false;
            // strtoull alone takes "" and wraps "-1" around.
            char* end = nullptr;
            // strtoull sets errno on overflow but never clears it, so an old ERANGE would refuse a
            // good number.
            errno = 0;
            unsigned long long n = v.empty() || v[0] < '0' || v[0] > '9' ? 0 : std::strtoull(v.c_str(), &end, 10);
            // A null end means the text didn't start with a digit; a character left at end means
            // trailing text, as in "12x".
            if (!end || *end || errno == ERANGE) { error = "--seed wants a non-negative integer, got " + v; return false; }
            seed = n;
        }
        else if (is(i, "--script")) {
            if (!value(i, "--script", script)) return false;
            std::error_code ec;
            // A folder opens as a stream too and reads as an empty script; pipes are fine.
            if (script.empty() || std::filesystem::is_directory(script, ec) || !std::ifstream(script)) {
                error = "--script wants a readable file, got " + (script.empty() ? std::string("an empty name") : script);
                return false;
            }
        }
        else if (is(i, "--screenshot")) { if (!value(i, "--screenshot", screenshot)) return false; }
        else if (is(i, "--config")) { if (!value(i, "--config", config)) return false; }
        else if (is(i, "--ads")) {
            if (!value(i, "--ads", ads)) return false;
            if (ads != "fail" && ads != "dismiss" && ads != "complete") { error = "--ads wants fail or dismiss"; return false; }
            if (ads == "complete") ads.clear();
        }
        else if (is(i, "--window")) {
            if (!value(i, "--window", v)) return false;
            if (std::sscanf(v.c_str(), "%dx%d", &windowWidth, &windowHeight) != 2 || windowWidth < 100 || windowHeight < 100) {
                error = "--window wants WIDTHxHEIGHT";
                return false;
            }
        }
        else if (is(i, "--density")) {
            if (!value(i, "--density", v)) return false;
            char extra = 0;
            // The extra character catches trailing text: "2" converts one item and passes, "2x"
            // converts two and is refused.
            if (std::sscanf(v.c_str(), "%d%c", &density, &extra) != 1 || density < 1 || density > 4) {
                error = "--density wants 1, 2, 3 or 4 (output pixels per window point)";
                return false;
            }
        }
        else if (is(i, "--renderer")) {
            if (!value(i, "--renderer", renderer)) return false;
            if (!IsRendererName(renderer)) {
                error = "--renderer wants auto, software, opengl or opengles2";
                return false;
            }
        }
        else if (a == "--help" || a == "-h") { error = "help"; return false; }
        else { error = "unknown argument " + a; return false; }
    }
    return true;
}

}  // namespace lx
