#pragma once
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace lx {

// Our other games, from a catalogue on the promotion host: a count, then per game its display
// name, store package id and clip file. Fetched once per start; the clips are downloaded once
// into the data folder (checked for size and type, only ever decoded as pictures) and never
// refreshed. The promotion panel asks for the next game with GetShowIndex.
class CrossPromoController : public Component {
public:
    std::string serverURLHttps, serverURLHttp;            // ".../cross/android/"
    std::string serverVideoURLHttps, serverVideoURLHttp;  // ".../cross/video/"
    std::string remoteGameFilename = "lexorra";
    std::vector<std::string> lines;
    std::vector<std::string> Names, AndroidAppBundleID, VideoClipRemoteURL, VideoClipLocalURL;
    int showIndex = 0;

    static constexpr size_t MaxClipBytes = 4 * 1024 * 1024;

    static void Register();
    static CrossPromoController* Instance() { return _instance; }
    bool Loaded() const { return _loaded; }
    int GetShowIndex();
    // The catalogue text as the host sends it; false when its first line is no count.
    bool ParseCatalogue(const std::string& text, bool overPlainHttp);
    // A clip file name from the catalogue is used as a file name only when it is plainly one.
    static bool SafeFileName(const std::string& name);
    static bool LooksLikeClip(const std::string& bytes);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Load(const std::string& url);
    Routine DownloadVideos();
    bool _loaded = false;
    static inline CrossPromoController* _instance = nullptr;
};

}  // namespace lx
