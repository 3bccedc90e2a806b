#pragma once
#include <string>
#include <vector>

namespace lx {

// Opens links (store page, mail, legal pages) in the system's handler. Under automation the
// links are only recorded, so tests can see them and nothing leaves the machine.
class UrlOpener {
public:
    static bool Open(const std::string& url);
    static void SetRecordOnly(bool on) { _recordOnly = on; }
    static const std::vector<std::string>& Opened() { return _opened; }
    static void ClearRecord() { _opened.clear(); }
private:
    static inline bool _recordOnly = false;
    static inline std::vector<std::string> _opened;
};

}  // namespace lx
