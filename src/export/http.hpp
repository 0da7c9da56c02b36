// GET requests over libcurl, for template downloads: redirects followed, an
// error status fails, the body streams to a sink under a byte cap.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace http {

struct Options {
  // The transfer gives up when no byte arrives for this long, whether the
  // server never answers or stops part-way.
  std::chrono::seconds stall_timeout{30};
  std::chrono::seconds connect_timeout{30};
  // The whole transfer ends after this long however the bytes trickle in,
  // so a server that sends a little now and then never holds an export forever.
  std::chrono::seconds deadline{600};
  // Told the body bytes so far and the announced total (0: unknown) as they
  // arrive, then once more with `done` when the transfer ends either way.
  std::function<void(std::uint64_t so_far, std::uint64_t total, bool done)> progress;
  // Request headers of the caller's own (name, value); none by default.
  std::vector<std::pair<std::string, std::string>> headers;
};

// Receives the body piece by piece; an error stops the transfer.
using Sink = std::function<Status(std::string_view bytes)>;

struct Failure {
  enum class Kind {
    Request,  // no body arrived: transport failure or an error status
    Body,     // the transfer broke off after the body had begun
    Cap,      // the body is longer than the cap
    Sink,     // the sink failed; `text` is its message
  };
  Kind kind;
  std::string text;  // the client's or the sink's error text
  long status = 0;   // the response's HTTP status when one arrived, else 0
};

// Fetches `url`; only http, https and file addresses are fetched (redirects:
// http and https only), any other scheme fails before a connection. None on success.
std::optional<Failure> get(const std::string& url, std::uint64_t cap, const Sink& sink,
                           const Options& options = {});

// Words a failure of the request itself (Kind::Request), in the caller's terms.
using RequestError = std::function<Error(const Failure&)>;

// The whole body of `url` as a text of at most `cap` bytes, checked to be
// UTF-8. A body over the cap, one that breaks off and one that is not UTF-8
// are worded here, with the address; a failed request by `request_error`.
Result<std::string> get_text(const std::string& url, std::uint64_t cap, const Options& options,
                             const RequestError& request_error);

}  // namespace http
