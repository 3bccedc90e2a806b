#include "platform/SaveFolderLock.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace lx {

#ifndef __EMSCRIPTEN__
bool SaveFolderLock::Acquire(const std::string& folder, std::string& why) {
    if (_fd >= 0 && folder == _folder) return true;
    Release();
    const std::string path = folder + "/" + FileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A folder the game cannot write in cannot be saved to either; the store reports that.
        // Refusing to start here would only hide the better message.
        why.clear();
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {  // a file system without locks: go on as before
            why.clear();
            return true;
        }
        why = "the game is already running with the save folder " + folder;
        return false;
    }
    // The holder's process id, for whoever looks; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::write(fd, pid.data(), pid.size());
    _fd = fd;
    _folder = folder;
    return true;
}

void SaveFolderLock::Release() {
    if (_fd < 0) return;
    ::close(_fd);  // closing the only descriptor drops the flock
    _fd = -1;
    _folder.clear();
}
#else
bool SaveFolderLock::Acquire(const std::string&, std::string& why) {
    why.clear();
    return true;
}
void SaveFolderLock::Release() {}
#endif

}  // namespace lx
