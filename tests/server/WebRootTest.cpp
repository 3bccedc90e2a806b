// The browser build's folder served beside the API: which paths reach a file (and which can
// never leave the folder), the precompressed twin picked by Accept-Encoding, revalidation by
// ETag, cache and security headers; then the same through the running server.
#include "ServerProcess.h"
#include "web/WebRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace lx::server;
namespace fs = std::filesystem;

namespace {

// The served folder is a subfolder of the scratch folder, so a file can lie outside the first and
// still be removed with the second.
class WebRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = fs::temp_directory_path() / ("lexorra-webroot-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(top);
        root = top / "site";
        fs::create_directories(root / "icons");
        // The set covers each state of the twins: index.js has both, index.wasm only gzip and
        // index.data none. Every file's text names the file, so a reply's body tells which one was
        // sent. The twins are plain text, not compressed data.
        for (const char* f : {"index.html", "index.js", "index.js.br", "index.js.gz", "index.wasm", "index.wasm.gz",
                              "index.data", "sw.js", "manifest.webmanifest", "icons/icon-192.png", "app.0123abcd.js",
                              ".hidden"})
            Write(root / f, std::string("content of ") + f);
        Write(top / "secret.txt", "not for clients");
        // The link's own path looks harmless and only its target lies outside, so a check of the
        // path's text alone would let it through.
        fs::create_symlink(top / "secret.txt", root / "leak.txt");
        fs::create_symlink(root / "index.js", root / "alias.js");
        web = std::make_unique<WebRoot>(root.string());
    }
    void TearDown() override { fs::remove_all(top); }
    // The temporary stream closes at the end of the statement, so the text is in the file when
    // Write returns.
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    // The reply to a GET, or nullopt when the folder does not answer.
    std::optional<Response> Get(const std::string& path, const std::string& acceptEncoding = "",
                                const std::string& ifNoneMatch = "", const std::string& method = "GET") const {
        Request req;
        req.method = method;
        req.path = path;
        // An empty argument means that the header is left out, not sent empty.
        if (!acceptEncoding.empty()) req.headers.emplace_back("accept-encoding", acceptEncoding);
        if (!ifNoneMatch.empty()) req.headers.emplace_back("If-None-Match", ifNoneMatch);
        Response res;
        if (!web->Answer(req, res)) return std::nullopt;
        return res;
    }
    // The name must match in case, and a missing header gives the same empty text as an empty one.
    // Tests compare with "" to say that a header is absent.
    static std::string HeaderOf(const Response& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return "";
    }
    fs::path top, root;
    std::unique_ptr<WebRoot> web;
};

TEST_F(WebRootTest, OnlyPlainNamesOfRegularFilesInsideTheFolderAreAnswered) {
    const struct { const char* path; const char* file; } served[] = {
        {"/", "index.html"}, {"/index.html", "index.html"}, {"/icons/icon-192.png", "icons/icon-192.png"},
        {"/alias.js", "index.js"},  // a link that stays inside
    };
    for (const auto& c : served) {
        auto r = Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(fs::path(r->filePath), fs::canonical(root / c.file)) << c.path;
    }
    // Dot segments are refused, not resolved: /icons/../index.html would end at a file inside the
    // folder and is turned down all the same. Folders, hidden names and paths without a leading
    // slash get no answer either.
    for (const char* path : {"/../secret.txt", "/icons/../../secret.txt", "/icons/../index.html", "/./index.html",
                             "//index.html", "/icons/", "/icons", "/.hidden", "/leak.txt", "/missing.js", "",
                             "index.html", "/index.html\\..", "/a b.js", "/%2e%2e/secret.txt"}) {
        EXPECT_FALSE(Get(path)) << path;
    }
    // The length is given because a string built from the bare literal would stop at the NUL: 11
    // characters, the NUL and 4 more make 16. Treated as a C string, the path would shrink to
    // /index.html, which exists.
    EXPECT_FALSE(Get(std::string("/index.html\0.png", 16))) << "a NUL in the path";
    EXPECT_FALSE(Get("/index.html", "", "", "POST"));
}

TEST_F(WebRootTest, ThePrecompressedTwinFollowsAcceptEncoding) {
    // When both codings are allowed, br wins over gzip. A weight of 0 forbids a coding, and the
    // star stands for those not named, so "*, br;q=0" leaves gzip. With no usable twin the plain
    // file is sent.
    const struct { const char* path; const char* accept; const char* coding; } cases[] = {
        {"/index.js", "", ""},
        {"/index.js", "identity", ""},
        {"/index.js", "gzip", "gzip"},
        {"/index.js", "GZip", "gzip"},
        {"/index.js", "br", "br"},
        {"/index.js", "gzip, deflate, br", "br"},
        {"/index.js", "br;q=0, gzip", "gzip"},
        {"/index.js", "br;q=0.5, gzip;q=0", "br"},
        {"/index.js", "*", "br"},
        {"/index.js", "*, br;q=0", "gzip"},
        {"/index.js", "gzip;q=0, br;q=0", ""},
        {"/index.wasm", "gzip, br", "gzip"},  // no .br twin
        {"/index.wasm", "br", ""},
        {"/index.data", "gzip, br", ""},      // no twin at all
    };
    for (const auto& c : cases) {
        auto r = Get(c.path, c.accept);
        ASSERT_TRUE(r) << c.path << " " << c.accept;
        EXPECT_EQ(HeaderOf(*r, "Content-Encoding"), c.coding) << c.path << " " << c.accept;
        const std::string twin = std::string(c.coding) == "br" ? ".br" : std::string(c.coding) == "gzip" ? ".gz" : "";
        // substr(1) drops the leading slash. Joining an absolute path to root would replace root
        // instead of extending it.
        EXPECT_EQ(fs::path(r->filePath), fs::canonical(root / (std::string(c.path).substr(1) + twin))) << c.accept;
        // The type is the file's, whichever bytes are sent; caches keep the variants apart.
        EXPECT_EQ(r->contentType, std::string(c.path) == "/index.js" ? "text/javascript"
                                  : std::string(c.path) == "/index.wasm" ? "application/wasm"
                                                                         : "application/octet-stream");
        // index.data has no twin and so only one form, which needs no Vary. index.wasm carries it
        // even when the plain file is sent, since another client may get the gzip form.
        EXPECT_EQ(HeaderOf(*r, "Vary"), std::string(c.path) == "/index.data" ? "" : "Accept-Encoding") << c.path;
    }
    EXPECT_EQ(Get("/manifest.webmanifest")->contentType, "application/manifest+json");
    EXPECT_EQ(Get("/")->contentType, "text/html; charset=utf-8");
}

TEST_F(WebRootTest, RevalidationAnswers304UntilTheFileChanges) {
    auto first = Get("/index.wasm");
    const std::string etag = HeaderOf(*first, "ETag");
    ASSERT_FALSE(etag.empty());
    // The two forms differ in their bytes, so with a shared tag a 304 could confirm the wrong one.
    EXPECT_NE(HeaderOf(*Get("/index.wasm", "gzip"), "ETag"), etag) << "the gzip twin has a tag of its own";
    // The tag must match on its own, with the weak prefix W/, and as a later entry of a list; the
    // star matches whatever the current tag is.
    for (const std::string& inm : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
        auto r = Get("/index.wasm", "", inm);
        EXPECT_EQ(r->status, 304) << inm;
        // A 304 has no body, so no file is named for sending.
        EXPECT_TRUE(r->filePath.empty()) << inm;
        EXPECT_EQ(HeaderOf(*r, "ETag"), etag);
        EXPECT_EQ(HeaderOf(*r, "Cache-Control"), "no-cache");
    }
    EXPECT_EQ(Get("/index.wasm", "", "\"other\"")->status, 200);
    // The new text has another length, so the change shows in the file's size even if both writes
    // carry the same timestamp.
    Write(root / "index.wasm", "a new build, longer than before");
    auto changed = Get("/index.wasm", "", etag);
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(HeaderOf(*changed, "ETag"), etag);
}

TEST_F(WebRootTest, ThePageAndItsWorkerAreRevalidatedAndHashedNamesAreImmutable) {
    // A name that holds a hash changes with its content, so it may be kept for 31536000 s, which
    // is 365 days. The other names stay the same from build to build and have to be checked again.
    const struct { const char* path; const char* cache; } cases[] = {
        {"/", "no-cache"}, {"/sw.js", "no-cache"}, {"/manifest.webmanifest", "no-cache"}, {"/index.js", "no-cache"},
        {"/index.wasm", "no-cache"}, {"/app.0123abcd.js", "public, max-age=31536000, immutable"},
    };
    for (const auto& c : cases) EXPECT_EQ(HeaderOf(*Get(c.path), "Cache-Control"), c.cache) << c.path;
}

TEST_F(WebRootTest, EveryAnswerCarriesTheSecurityHeaders) {
    // The three replies are a plain file, a compressed twin and a 304, the last made by sending
    // the file's own tag back.
    for (auto r : {*Get("/"), *Get("/index.js", "br"), *Get("/index.wasm", "", HeaderOf(*Get("/index.wasm"), "ETag"))}) {
        const std::string csp = HeaderOf(r, "Content-Security-Policy");
        EXPECT_NE(csp.find("default-src 'self'"), std::string::npos);
        EXPECT_NE(csp.find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos);
        EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos);
        // "wasm-" is five characters long, so the first "unsafe-eval'" found has to be the tail of
        // "wasm-unsafe-eval'". A bare 'unsafe-eval' ahead of it would be found at an earlier
        // position.
        EXPECT_EQ(csp.find("unsafe-eval'") , csp.find("wasm-unsafe-eval'") + 5) << "only WebAssembly may be compiled";
        EXPECT_EQ(HeaderOf(r, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(HeaderOf(r, "Referrer-Policy"), "no-referrer");
    }
    // A policy passed as the second argument replaces the default as a whole; nothing is merged.
    WebRoot own(root.string(), "default-src 'self' https://cdn.example");
    Request req;
    req.method = "GET";
    req.path = "/";
    Response res;
    ASSERT_TRUE(own.Answer(req, res));
    EXPECT_EQ(HeaderOf(res, "Content-Security-Policy"), "default-src 'self' https://cdn.example");
}

// Through the real server: the page's files, the API and a 404 on one origin.
TEST_F(WebRootTest, TheServerServesTheFolderBesideTheApi) {
    // The server's data folder lies beside the site and not in it. The process object is local, so
    // it is destroyed before TearDown removes both.
    test::ServerProcess server((top / "data").string(), {"--web-root", root.string(), "--server-key", "webrootkey42"});
    ASSERT_GT(server.port, 0) << server.Log();
    httplib::Client http("127.0.0.1", server.port);
    // The twins hold plain text, so httplib must hand over the bytes as they came and not try to
    // decompress them.
    http.set_decompress(false);
    auto page = http.Get("/", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "content of index.html");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    EXPECT_FALSE(page->get_header_value("Content-Security-Policy").empty());
    auto js = http.Get("/index.js", {{"Accept-Encoding", "gzip, br"}});
    EXPECT_EQ(js->body, "content of index.js.br");
    EXPECT_EQ(js->get_header_value("Content-Encoding"), "br");
    // The tag came from the br twin, so the same Accept-Encoding is sent again; the plain file's
    // tag would not match.
    auto again = http.Get("/index.js", {{"Accept-Encoding", "gzip, br"}, {"If-None-Match", js->get_header_value("ETag")}});
    EXPECT_EQ(again->status, 304);
    EXPECT_EQ(again->body, "");
    auto health = http.Get("/healthz");
    EXPECT_EQ(health->status, 200);
    EXPECT_NE(health->body.find("ok"), std::string::npos);
    // An unknown API path and paths that the folder declines must end in the same not_found reply,
    // so a refused file looks just like one that does not exist.
    for (const char* path : {"/v1/nothing", "/missing.js", "/../secret.txt", "/%2e%2e/secret.txt", "/leak.txt"}) {
        auto r = http.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_NE(r->body.find("not_found"), std::string::npos) << path;
    }
}

}  // namespace
