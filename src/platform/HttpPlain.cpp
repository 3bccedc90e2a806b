/*
 * Performs plain http exchanges with Beast on the calling thread, and opens the first TCP
 * connection for https. SendPlainHttp starts the Run coroutine on a private io_context, and Drive
 * runs that context in short slices until Run sets finished, a deadline passes or the game closes.
 * Run follows redirects itself, feeds the body to HttpSink, which enforces the byte cap, and
 * leaves a URL it cannot handle in handOff. The shared flags need no locks, because handlers
 * execute only inside Drive.
 */
#include "platform/HttpPlain.h"

// Plain http:// without libcurl: loading libcurl maps its TLS, SSH, LDAP and Kerberos stacks
// (~9 MiB resident), which the game's plain-http start-up requests never use. Beast is slow to
// compile: keep it to this file.
#ifndef __EMSCRIPTEN__
#include <utility>  // Asio's coroutine support uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace lx {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Takes a chunk whole or refuses it. With a cap of 10 and 8 bytes received, 2 more fit and 3 set
// tooLarge; the min keeps the unsigned subtraction from wrapping. A false return stops the
// transfer, and the flags tell the caller why.
bool HttpSink::Write(const char* data, size_t bytes) {
    if (bytes > cap - std::min(cap, received)) {
        tooLarge = true;
        return false;
    }
    received += bytes;
    if (file) {
        if (std::fwrite(data, 1, bytes, file) != bytes) {
            writeFailed = true;
            return false;
        }
        return true;
    }
    body->append(data, bytes);
    return true;
}

namespace {

// The prefix must be in lower case, since only s is lowered.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// hostHeader keeps the port and brackets as the URL had them, while host is bare for the resolver.
struct Target {
    std::string host, port, path = "/", hostHeader;
};

// Returns nothing for another scheme, user info before an '@', a malformed port or an empty host.
// After the scheme, "host:8080?x=1#f" gives host "host", port "8080" and path "/?x=1".
std::optional<Target> ParseUrl(const std::string& url, const char* scheme, const char* defaultPort) {
    if (!StartsWithNoCase(url, scheme)) return std::nullopt;
    const std::string rest = url.substr(std::char_traits<char>::length(scheme));
    const size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    Target t;
    t.port = defaultPort;
    t.hostHeader = authority;
    if (end != std::string::npos) {
        std::string path = rest.substr(end);
        path.resize(std::min(path.size(), path.find('#')));
        t.path = path.empty() || path[0] != '/' ? "/" + path : path;
    }
    size_t portAt = std::string::npos;
    // A bracketed IPv6 host has colons of its own, so the port is looked for only after the
    // closing bracket.
    if (authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        t.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            portAt = close + 1;
        }
    } else {
        portAt = authority.rfind(':');
        t.host = authority.substr(0, portAt);
    }
    if (portAt != std::string::npos) {
        t.port = authority.substr(portAt + 1);
        if (t.port.empty()) t.port = defaultPort;
        if (t.port.size() > 5 || !std::all_of(t.port.begin(), t.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    }
    if (t.host.empty()) return std::nullopt;
    return t;
}

std::optional<Target> ParseHttpUrl(const std::string& url) { return ParseUrl(url, "http://", "80"); }

// libcurl honours the proxy variables; the game's own client does not speak to proxies.
bool ProxyConfigured(const char* scheme) {
    // The scheme argument is itself a variable's name, and a variable set to an empty value counts
    // as unset.
    for (const char* name : {scheme, "all_proxy", "ALL_PROXY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    // Upper-case HTTP_PROXY is not consulted, just as libcurl ignores it.
    if (std::string(scheme) == "https_proxy") {
        if (const char* v = std::getenv("HTTPS_PROXY"); v && *v) return true;
    }
    return false;
}

// Drops "." and ".." segments from a path (its query left as it is).
std::string WithoutDotSegments(const std::string& target) {
    const size_t queryAt = std::min(target.find_first_of("?#"), target.size());
    std::vector<std::string> kept;
    size_t at = 0;
    const std::string path = target.substr(0, queryAt);
    bool endsInDir = false;
    // The <= lets a trailing slash yield a last empty segment, so "/a/" keeps its slash.
    // "/a/b/../c" collects a and b, drops b at the "..", and becomes "/a/c"; a ".." at the root is
    // ignored.
    while (at <= path.size()) {
        size_t next = std::min(path.find('/', at), path.size());
        const std::string seg = path.substr(at, next - at);
        endsInDir = seg == "." || seg == "..";
        if (seg == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (seg != "." && !(seg.empty() && at == 0)) {
            kept.push_back(seg);
        }
        at = next + 1;
    }
    std::string out;
    for (auto& seg : kept) out += "/" + seg;
    if (endsInDir || out.empty()) out += "/";
    return out + target.substr(queryAt);
}

// A redirect's Location against the address it came from.
std::string Resolve(const std::string& base, const std::string& location) {
    const size_t colon = location.find(':'), slash = location.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return location;  // has a scheme
    const size_t authorityAt = base.find("//") + 2;
    if (location.rfind("//", 0) == 0) return base.substr(0, authorityAt - 2) + location;
    const size_t pathAt = std::min(base.find_first_of("/?#", authorityAt), base.size());
    if (!location.empty() && location[0] == '/') return base.substr(0, pathAt) + WithoutDotSegments(location);
    // Relative to the base's directory: with base path "/x/y?q" and location "z", the query goes,
    // then the last segment, leaving "/x" and giving "/x/z".
    std::string dir = base.substr(pathAt);
    dir.resize(std::min(dir.size(), dir.find_first_of("?#")));
    dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
    return base.substr(0, pathAt) + WithoutDotSegments(dir + "/" + location);
}

// What Run shares with its caller, which must outlive the coroutine. Run reports to Drive through
// the two flags: connecting picks the deadline that applies, finished ends the wait.
struct Exchange {
    const HttpRequest& request;
    HttpSink& sink;
    HttpResponse& response;
    int& redirects;
    std::string& handOff;
    bool connecting = true;
    bool finished = false;
};

// Each turn of the loop is one hop with a new connection. redirect_error puts failures into ec
// instead of throwing, and the loop is left only by break, so that finished is set at the end.
net::awaitable<void> Run(Exchange& x) {
    auto executor = co_await net::this_coro::executor;
    std::string url = x.request.url, method = x.request.method, body = x.request.body;
    beast::error_code ec;
    for (;;) {
        const auto target = ParseHttpUrl(url);
        if (!target) {
            // Reached after a redirect to https, for example. The error stays empty, because
            // SendBlocking goes on to libcurl only then.
            x.handOff = url;
            break;
        }
        x.connecting = true;
        tcp::resolver resolver(executor);
        auto endpoints = co_await resolver.async_resolve(target->host, target->port, net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            x.response.error = "cannot resolve " + target->host + ": " + ec.message();
            break;
        }
        beast::tcp_stream stream(executor);
        co_await stream.async_connect(endpoints, net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            x.response.error = "cannot connect to " + target->hostHeader + ": " + ec.message();
            break;
        }
        x.connecting = false;

        http::request<http::string_body> req;
        req.method_string(method);
        req.target(target->path);
        req.version(11);
        req.set(http::field::host, target->hostHeader);
        req.set(http::field::accept, "*/*");
        if (method != "GET") {
            // As libcurl sends a body it is given without a type.
            req.set(http::field::content_type, "application/x-www-form-urlencoded");
            req.body() = body;
            req.prepare_payload();
        }
        // Set last, so a caller's header replaces the default of the same name.
        for (auto& [k, v] : x.request.headers) req.set(k, v);
        co_await http::async_write(stream, req, net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            x.response.error = "cannot send the request: " + ec.message();
            break;
        }

        beast::flat_buffer buffer;
        http::response_parser<http::buffer_body> parser;
        parser.header_limit(100 * 1024);
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());  // the sink counts against the cap
        // A HEAD reply may announce a length but carries no body; without this the parser would
        // wait for one.
        if (method == "HEAD") parser.skip(true);
        co_await http::async_read_header(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
        if (ec) {
            x.response.error = "no reply: " + ec.message();
            break;
        }
        const auto& head = parser.get();
        x.response.status = long(head.result_int());
        for (const auto& field : head) {
            std::string name(field.name_string());
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            x.response.headers[name] = std::string(field.value());
        }

        const auto location = head.find(http::field::location);
        const long status = x.response.status;
        if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && location != head.end()) {
            if (x.redirects <= 0) {
                x.response.error = "too many redirects";
                break;
            }
            // This is the caller's counter, so libcurl gets what remains: from 5, one plain
            // redirect and then one to https leave 3.
            --x.redirects;
            url = Resolve(url, std::string(location->value()));
            // A redirected POST becomes a GET, as browsers and libcurl do, except where 307/308 say not.
            if (status == 303 ? method != "HEAD" : (status != 307 && status != 308 && method == "POST")) {
                // A 303 turns all but HEAD into GET, a 301 or 302 only POST; a PUT answered with
                // 302 is repeated with its body.
                method = "GET";
                body.clear();
            }
            continue;  // the connection closes with the stream; the redirect's body is not read
        }

        // A chunked reply announces no length and is caught by the sink as its bytes arrive.
        if (const auto length = parser.content_length(); length && *length > x.sink.cap) {
            x.sink.tooLarge = true;
            break;
        }
        char chunk[16 * 1024];
        while (!parser.is_done()) {
            // The parser advances data and size as it fills the chunk, so both are set again
            // before each read.
            parser.get().body().data = chunk;
            parser.get().body().size = sizeof chunk;
            co_await http::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
            // This code only says that the chunk is full and more may follow.
            if (ec == http::error::need_buffer) ec = {};
            // size now holds the unused room: 10000 left of 16384 means 6384 arrived. They are
            // written before ec is examined, so bytes that came along with an error still reach
            // the sink.
            const size_t got = sizeof chunk - parser.get().body().size;
            if (got && !x.sink.Write(chunk, got)) break;
            if (ec) {
                x.response.error = "reply cut short: " + ec.message();
                break;
            }
        }
        break;
    }
    x.finished = true;
}

std::string Millis(double seconds) { return std::to_string(long(seconds * 1000)) + " ms"; }


// Runs `ioc` until `finished`, the game closes or a deadline passes; false with `error` set
// when it had to give up.
bool Drive(net::io_context& ioc, const bool& finished, const bool& connecting, Clock::time_point connectBy,
           Clock::time_point deadline, const HttpRequest& request, const std::atomic<bool>& closing, std::string& error) {
    while (!finished) {
        if (closing) {
            error = "aborted: the game is closing";
            return false;
        }
        const auto now = Clock::now();
        const auto due = connecting ? connectBy : deadline;
        if (now >= due) {
            error = connecting ? "no connection within " + Millis(request.connectTimeoutSeconds)
                               : "timed out after " + Millis(request.timeoutSeconds);
            return false;
        }
        // Wake often enough to see the game closing.
        ioc.run_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(100)));
    }
    return true;
}

Clock::duration Span(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

bool IsPlainHttpUrl(const std::string& url) { return !ProxyConfigured("http_proxy") && ParseHttpUrl(url).has_value(); }

void SendPlainHttp(const HttpRequest& request, HttpSink& sink, HttpResponse& response, const std::atomic<bool>& closing,
                   int& redirects, std::string& handOff) {
    const auto started = Clock::now();
    const auto deadline = started + Span(request.timeoutSeconds);
    // The connect limit cannot outlast the whole request: with 15 s in all and 10 s to connect it
    // is 10, with 5 s in all it is 5.
    const auto connectBy = std::min(deadline, started + Span(request.connectTimeoutSeconds));
    // Each exchange has its own context on the calling worker: abandoning it at a deadline
    // (or when the game closes) destroys whatever was in flight with it.
    Exchange x{request, sink, response, redirects, handOff};
    // Declared after x so that it is destroyed first: the coroutine it may still hold refers to x.
    net::io_context ioc(1);
    net::co_spawn(ioc, Run(x), net::detached);
    Drive(ioc, x.finished, x.connecting, connectBy, deadline, request, closing, response.error);
    // Run leaves the error empty when the sink refuses a chunk, so it is filled in here. Testing
    // finished keeps the message Drive has set for a timeout or a closing game.
    if (x.finished && sink.writeFailed) response.error = "cannot write the reply";
}

// Resolves and connects only; the TLS handshake is left to libcurl. Returns a connected
// descriptor, -1 with error set when the connection fails, runs out of time or the game closes, or
// -2 when libcurl should do it all, for a proxy or a URL not parsed here.
int ConnectForTls(const std::string& url, const HttpRequest& request, const std::atomic<bool>& closing, std::string& error) {
    const auto target = ParseUrl(url, "https://", "443");
    if (!target || ProxyConfigured("https_proxy")) return -2;
    const auto deadline = Clock::now() + Span(std::min(request.connectTimeoutSeconds, request.timeoutSeconds));
    net::io_context ioc(1);
    tcp::resolver resolver(ioc);
    tcp::socket socket(ioc);
    bool finished = false, connecting = true;
    beast::error_code failure;
    resolver.async_resolve(target->host, target->port, [&](beast::error_code ec, tcp::resolver::results_type endpoints) {
        if (ec) {
            failure = ec;
            finished = true;
            return;
        }
        // Tries the endpoints in turn; ec is clear once one accepts, otherwise it holds the last
        // failure.
        net::async_connect(socket, endpoints, [&](beast::error_code ec, const tcp::endpoint&) {
            failure = ec;
            finished = true;
        });
    });
    if (!Drive(ioc, finished, connecting, deadline, deadline, request, closing, error)) return -1;
    if (failure) {
        error = "cannot connect to " + target->hostHeader + ": " + failure.message();
        return -1;
    }
    // Gives up ownership, so the socket's destructor leaves the descriptor open; the caller must
    // close it or pass it on.
    return socket.release();
}

}  // namespace lx
#endif  // __EMSCRIPTEN__
