#pragma once
#include <functional>
#include <string>
#include <vector>

namespace lx {

// Files the browser build leaves out of its start-up download (the music, the emoji of the
// later levels) and fetches once the first screen is up. A list in the package names them; the
// page writes each one in place when it arrives and says so here, and whoever waited for it
// (a silent track, a picture drawn without its emoji) picks it up. Elsewhere nothing is listed
// and every file is there from the start.
class LaterFiles {
public:
    // Reads the list (a JSON array of {"path", "url"}); a missing file means nothing comes later.
    static void Load(const std::string& listFile);
    // Listed and not arrived yet: a missing file that will come, not a fault.
    static bool Pending(const std::string& path);
    static std::vector<std::string> PendingFiles();
    // The file at `path` is in place now: tells every listener, once.
    static void Arrived(const std::string& path);
    using Listener = std::function<void(const std::string& path)>;
    static void OnArrival(Listener listener);
    // Asks the page to start fetching (the first screen is up); does nothing off the browser.
    static void Fetch();
    static void Reset();  // forgets the list (tests)
};

}  // namespace lx
