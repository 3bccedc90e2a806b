/*
 * Fetches a catalogue of games from the promotion host, then the clips it names, for a panel that
 * steps through them. Awake claims the single instance and builds the base addresses, Start
 * requests the catalogue over https, and Load falls back to http once. ParseCatalogue fills four
 * parallel vectors that share one index, so a refused clip name still takes a slot, as an empty
 * string. DownloadVideos starts only after a successful parse and fetches the absent clips one at
 * a time.
 */
#include "screens/promo/CrossPromoController.h"

#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/Http.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Paths.h"

namespace lx {

void CrossPromoController::Register() {
    ComponentRegistry::Register("CrossPromoController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        // Marked as read so that RejectUnknown does not take the key naming the component for an
        // unknown property.
        props.MarkUsed("type");
        auto c = std::make_unique<CrossPromoController>();
        c->remoteGameFilename = props.String("remoteGameFilename", c->remoteGameFilename);
        props.RejectUnknown();
        return c;
    });
}

void CrossPromoController::Awake() {
    // A second instance destroys its own node and leaves the first in place. Start and OnDestroy
    // compare against _instance too, so the duplicate neither loads a catalogue nor clears the
    // pointer.
    if (_instance && _instance != this) {
        GetNode()->Destroy();
        return;
    }
    _instance = this;
    // "host:port" of the promotion host; by default the game's own server.
    std::string host = Config::GetString("promotion.host", "");
    if (host.empty())
        host = Config::GetString("backend.host", "127.0.0.1") + ":" + std::to_string(Config::GetInt("backend.port", 7350));
    serverURLHttps = "https://" + host + "/cross/android/";
    serverURLHttp = "http://" + host + "/cross/android/";
    serverVideoURLHttps = "https://" + host + "/cross/video/";
    serverVideoURLHttp = "http://" + host + "/cross/video/";
}

void CrossPromoController::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void CrossPromoController::Start() {
    if (_instance == this && Config::GetBool("promotion.enabled", true)) Load(serverURLHttps + remoteGameFilename + ".txt");
}

void CrossPromoController::Load(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 5;
    request.connectTimeoutSeconds = 5;
    request.maxBodyBytes = 64 * 1024;  // a few lines a game
    // Tests whether the address begins with the http base, which an https address cannot. It stops
    // the fallback from repeating: a failed https request tries http, and a failed http request
    // gives up.
    const bool plain = url.rfind(serverURLHttp, 0) == 0;
    Http::Send(std::move(request), [this, plain, life = GetNode()->LifeToken()](const HttpResponse& r) {
        // The reply can arrive after the node is destroyed, so the token is checked before any
        // member is touched.
        if (life.expired()) return;
        if (!r.Ok()) {
            LogInfo() << "promotion: " << (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error);
            if (!plain) Load(serverURLHttp + remoteGameFilename + ".txt");
            return;
        }
        if (ParseCatalogue(r.body, plain)) RoutineRunner::Start(GetNode(), DownloadVideos());
    });
}

// Accepts 1 to 100 letters, digits, dots, hyphens and underscores, with no leading dot.
// "word-2.gif" passes; "../a.gif" fails on its first character, and a slash anywhere fails the
// loop, so the name cannot lead out of the promo folder.
bool CrossPromoController::SafeFileName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    // Unsigned, because isalnum is undefined for negative char values.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// Checks the size limits and the six-byte GIF signature, not the rest of the picture data.
bool CrossPromoController::LooksLikeClip(const std::string& bytes) {
    return bytes.size() >= 6 && bytes.size() <= MaxClipBytes &&
           (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0);
}

bool CrossPromoController::ParseCatalogue(const std::string& text, bool overPlainHttp) {
    lines.clear();
    std::string line;
    for (char c : text) {
        // Either character ends a line and empty lines are dropped, so "\r\n" counts as one break.
        // The check after the loop keeps a last line that has no break.
        if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    int count = 0;
    try {
        size_t used = 0;
        // stoi stops at the first non-digit: "12abc" gives 12 with used = 2 against a size of 5,
        // so it is rejected. Text without a number, or one too large, throws and ends as -1 as
        // well. A count of 0 is valid and loads an empty list.
        count = lines.empty() ? -1 : std::stoi(lines[0], &used);
        if (lines.empty() || used != lines[0].size()) count = -1;
    } catch (const std::exception&) {
        count = -1;
    }
    if (count < 0) {
        LogInfo() << "promotion: the catalogue does not start with a count; nothing promoted";
        return false;
    }
    // Clips come over the scheme the catalogue answered on.
    const std::string& videoBase = overPlainHttp ? serverVideoURLHttp : serverVideoURLHttps;
    const std::string folder = Paths::InData("promo");
    Names.clear(), AndroidAppBundleID.clear(), VideoClipRemoteURL.clear(), VideoClipLocalURL.clear();
    for (int i = 0; i < count; ++i) {
        size_t k = size_t(3 + 3 * i);
        if (k >= lines.size()) {
            LogError() << "promotion: the catalogue promises " << count << " games and lists " << i;
            break;
        }
        const std::string& file = lines[k];
        Names.push_back(lines[k - 2]);
        AndroidAppBundleID.push_back(lines[k - 1]);
        bool safe = SafeFileName(file);
        if (!safe) LogError() << "promotion: clip name \"" << file << "\" refused";
        VideoClipRemoteURL.push_back(safe ? videoBase + file : "");
        VideoClipLocalURL.push_back(safe ? folder + "/" + file : "");
    }
    _loaded = true;
    return true;
}

// Advances before returning and wraps at the end: with three games, starting from 0, calls give 1,
// 2, 0. Before loading, or with no games, it returns 0 without moving, so callers must still check
// the index against the list.
int CrossPromoController::GetShowIndex() {
    if (!_loaded || Names.empty()) return 0;
    showIndex = showIndex < int(Names.size()) - 1 ? showIndex + 1 : 0;
    return showIndex;
}

namespace {
// Writes beside the target and renames when complete. DownloadVideos skips any file that exists,
// so a half-written clip under the final name would never be fetched again.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".part";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // close comes first in the expression so the descriptor is released even after a failed or
    // short write; an error from close counts as failure too.
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}
}  // namespace

Routine CrossPromoController::DownloadVideos() {
    std::error_code ec;
    std::filesystem::create_directories(Paths::InData("promo"), ec);
    for (size_t i = 0; i < VideoClipLocalURL.size(); ++i) {
        const std::string local = VideoClipLocalURL[i], remote = VideoClipRemoteURL[i];
        // An empty path marks a refused name. A clip already on disk is not requested again.
        if (local.empty() || std::filesystem::exists(local, ec)) continue;
        HttpRequest request;
        request.url = remote;
        request.timeoutSeconds = 30;
        request.connectTimeoutSeconds = 5;
        request.maxBodyBytes = MaxClipBytes;  // an endless reply is cut as it arrives
        // Shared with the completion, which may arrive after this routine was stopped.
        struct Outcome { bool done = false, stored = false; };
        auto outcome = std::make_shared<Outcome>();
        Http::Send(std::move(request), [outcome, local, remote](const HttpResponse& r) {
            outcome->done = true;
            if (!r.Ok()) {
                LogInfo() << "promotion: " << (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error);
            } else if (!LooksLikeClip(r.body)) {
                LogError() << "promotion: " << remote << " is not a clip of at most 4 MiB; not kept";
            } else if (!WriteFileAtomically(local, r.body)) {
                LogError() << "promotion: cannot write " << local;
            } else {
                outcome->stored = true;
            }
        });
        while (!outcome->done) co_await WaitRealtime(0.1);
        // A short pause after each stored clip; failed ones move straight on to the next.
        if (outcome->stored) co_await WaitRealtime(0.3);
    }
}

}  // namespace lx
