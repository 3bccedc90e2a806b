#pragma once
// Internal to the desktop HTTP client (Http.cpp): plain http:// exchanges without libcurl.
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/Http.h"

namespace lx {

// Where a reply's body goes, counted against the request's cap.
struct HttpSink {
    std::string* body = nullptr;
    FILE* file = nullptr;
    size_t received = 0, cap = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    // False when the bytes would pass the cap or could not be written: the transfer stops.
    bool Write(const char* data, size_t bytes);
};

// True for an http:// address this client can send itself (no user name in it).
bool IsPlainHttpUrl(const std::string& url);

// Sends `request` over plain TCP, following up to `redirects` redirects. Fills the status,
// headers and error of `response` and writes the body to `sink`. A redirect to another scheme
// is not followed: its address goes to `handOff` (with the redirects left in `redirects`) for
// libcurl to finish. `closing` aborts the exchange at once.
void SendPlainHttp(const HttpRequest& request, HttpSink& sink, HttpResponse& response, const std::atomic<bool>& closing,
                   int& redirects, std::string& handOff);

// Connects to an https address's server over TCP, so that a server out of reach costs no TLS
// stack: the connected socket (for libcurl to take over), -1 with `error` when the server
// cannot be reached, -2 when this address is libcurl's to connect (a proxy, or not https://).
int ConnectForTls(const std::string& url, const HttpRequest& request, const std::atomic<bool>& closing, std::string& error);

}  // namespace lx
