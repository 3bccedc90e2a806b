/*
 * Keeps compressed ARGB pictures as files in one folder, named by a hash of recipe and scale.
 * Enable compares a stored signature with the current one, empties the folder on a difference and
 * only then publishes the folder name; Find and Store take a copy of that name and do nothing
 * while it is empty. Store deflates pixels behind a 16-byte header, and Find checks that header
 * before it inflates them, treating whatever doesn't fit as a miss.
 */
#include "platform/PictureDiskCache.h"

#include <SDL.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace lx {

namespace fs = std::filesystem;

namespace {
constexpr char kMagic[4] = {'L', 'X', 'P', '1'};
constexpr const char* kSignatureFile = "signature";

std::mutex g_mutex;
// Guarded by g_mutex; empty means the cache is off.
std::string g_dir;
std::atomic<double> g_minMs{2.0};
std::atomic<int> g_hits{0};
std::atomic<unsigned> g_temps{0};

// The last parameter carries on from an earlier hash, which lets EntryPath feed in two separate
// pieces.
uint64_t Fnv1a(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// What every stored picture depends on besides its recipe: the rasteriser (the program
// itself) and the font files. Size and modification time stand for the contents.
std::string Signature() {
    std::ostringstream out;
    // Changing this line changes the signature, so it also discards the pictures of an older file
    // layout.
    out << "format 1\n";
    auto add = [&](const fs::path& p) {
        std::error_code ec;
        auto size = fs::file_size(p, ec);
        // An unreadable file still gets a line, so its later appearance alters the signature.
        if (ec) { out << p.string() << " -\n"; return; }
        auto time = static_cast<long long>(fs::last_write_time(p, ec).time_since_epoch().count());
        out << p.string() << ' ' << size << ' ' << time << '\n';
    };
    std::error_code ec;
    add(fs::read_symlink("/proc/self/exe", ec));
    std::vector<fs::path> fonts;
    for (auto& e : fs::directory_iterator(Paths::InAssets("fonts"), ec)) fonts.push_back(e.path());
    // Directory order is unspecified; without sorting, the same fonts could give a different
    // signature on the next run.
    std::sort(fonts.begin(), fonts.end());
    for (auto& f : fonts) add(f);
    for (auto& f : Fonts::SystemFiles()) add(f);
    return out.str();
}

std::string EntryPath(const std::string& dir, const std::string& recipe, float scale) {
    uint64_t h = Fnv1a(recipe.data(), recipe.size());
    // Hashes the float's bytes, so one recipe at scales 1 and 2 makes two entries.
    h = Fnv1a(&scale, sizeof scale, h);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.lxp", static_cast<unsigned long long>(h));
    return (fs::path(dir) / name).string();
}

std::string Dir() {
    std::lock_guard lock(g_mutex);
    return g_dir;
}
}  // namespace

void PictureDiskCache::Enable(const std::string& dir) {
    std::string use;
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        std::string signature = Signature();
        fs::path sigFile = fs::path(dir) / kSignatureFile;
        std::ifstream in(sigFile, std::ios::binary);
        std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing signature file reads as empty text, which differs from any signature, so a new
        // folder also goes through here and gets its file.
        if (stored != signature) {
            // Another build or other fonts: every stored picture may be wrong.
            for (auto& e : fs::directory_iterator(dir, ec))
                if (e.path().extension() == ".lxp" || e.path().extension() == ".tmp") fs::remove(e.path(), ec);
            std::ofstream out(sigFile, std::ios::binary | std::ios::trunc);
            out << signature;
            if (!out) LogDebug() << "pictures: cannot write the disk cache's signature in " << dir;
        }
        // If the folder could not be created, use stays empty and the cache is switched off.
        if (fs::is_directory(dir, ec)) use = dir;
    }
    std::lock_guard lock(g_mutex);
    g_dir = use;
}

bool PictureDiskCache::Enabled() { return !Dir().empty(); }
// Only holds the value: Store writes what it is given, whatever it cost to draw.
void PictureDiskCache::SetMinMilliseconds(double ms) { g_minMs = ms; }
double PictureDiskCache::MinMilliseconds() { return g_minMs; }
int PictureDiskCache::Hits() { return g_hits; }

SDL_Surface* PictureDiskCache::Find(const std::string& recipe, float scale) {
    std::string dir = Dir();
    if (dir.empty()) return nullptr;
    std::ifstream in(EntryPath(dir, recipe, scale), std::ios::binary);
    if (!in) return nullptr;
    char magic[4];
    uint32_t w = 0, h = 0, packed = 0;
    in.read(magic, 4);
    in.read(reinterpret_cast<char*>(&w), 4);
    in.read(reinterpret_cast<char*>(&h), 4);
    in.read(reinterpret_cast<char*>(&packed), 4);
    // Bounds the sizes before memory is taken for them: sides up to 16384 and at most 256 MiB of
    // packed data, so a damaged header cannot ask for more.
    if (!in || std::memcmp(magic, kMagic, 4) != 0 || w == 0 || h == 0 || w > 16384 || h > 16384 || packed > 256u << 20)
        return nullptr;
    std::vector<unsigned char> data(packed);
    if (!in.read(reinterpret_cast<char*>(data.data()), packed)) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    uLongf size = uLongf(w) * h * 4;
    // Rows are inflated in one run, which is right only without padding between them. The size is
    // capacity on the way in and bytes written on the way out, so a picture that unpacks too short
    // is refused.
    bool ok = s->pitch == int(w * 4) &&
              uncompress(static_cast<Bytef*>(s->pixels), &size, data.data(), packed) == Z_OK &&
              size == uLongf(w) * h * 4;
    if (!ok) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    ++g_hits;
    return s;
}

void PictureDiskCache::Store(const std::string& recipe, float scale, SDL_Surface* surface) {
    std::string dir = Dir();
    if (dir.empty() || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888 || surface->pitch != surface->w * 4)
        return;
    uLong raw = uLong(surface->pitch) * uLong(surface->h);
    std::vector<unsigned char> packed(compressBound(raw));
    // Goes in as the buffer's capacity and comes back as the packed length, which is what the
    // header and the write below use.
    uLongf size = packed.size();
    // The fastest level: these files are read far more often than written.
    if (compress2(packed.data(), &size, static_cast<const Bytef*>(surface->pixels), raw, 1) != Z_OK) return;
    std::string path = EntryPath(dir, recipe, scale);
    // Its own temporary name: two runs on one folder may store the same picture at once.
    std::string temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++g_temps) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        uint32_t header[3] = {uint32_t(surface->w), uint32_t(surface->h), uint32_t(size)};
        out.write(kMagic, 4);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return;
        }
    }
    // Whole files only: a run killed half-way never leaves a picture that reads as another.
    std::error_code ec;
    // The temporary file lies in the same folder, so the rename stays on one file system and
    // replaces an earlier entry in one step.
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
}

}  // namespace lx
