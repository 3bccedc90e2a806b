#pragma once
#include <string>

namespace lx {

// The system clipboard. Under automation the text is only kept here, so tests can read it and
// the machine's clipboard is left alone.
class Clipboard {
public:
    static bool SetText(const std::string& text);
    static const std::string& Text() { return _text; }  // the last text set by the game
    static void SetRecordOnly(bool on) { _recordOnly = on; }
private:
    static inline bool _recordOnly = false;
    static inline std::string _text;
};

}  // namespace lx
