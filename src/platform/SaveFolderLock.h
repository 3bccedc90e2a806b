#pragma once
#include <string>

namespace lx {

// One game per save folder: an advisory lock (flock) on "<folder>/lexorra.lock", held for the
// life of the process. Two games on one folder would each overwrite the other's preferences.
// The kernel lets go of the lock when the process ends, however it ends, so a crash never
// leaves the folder locked. The browser build has one tab's storage per origin and no lock.
class SaveFolderLock {
public:
    static constexpr const char* FileName = "lexorra.lock";
    // Takes the lock (again a no-op for the folder already held); false when another process
    // holds it, with `why` saying so in one line.
    static bool Acquire(const std::string& folder, std::string& why);
    // Lets go (the reminder delivery holds it only for a moment; tests).
    static void Release();
    static bool Held() { return _fd >= 0; }

private:
    static inline int _fd = -1;
    static inline std::string _folder;
};

}  // namespace lx
