/*
 * Runs one blocking libcurl transfer per call and turns its outcome into a Failure, or nothing on
 * success. get keeps the transfer's state in a local Transfer and hands libcurl its address;
 * during curl_easy_perform, on_body counts bytes against the cap, feeds the sink and notes why it
 * stopped. get reads those notes before libcurl's own result code. get_text is get with a sink
 * that appends to a string, then a UTF-8 check over the whole body.
 */
#include "export/http.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "base/utf8.hpp"

namespace http {

namespace {

void global_init() {
  // Threads making their first request together wait here until the single initialisation is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl = nullptr;
  std::uint64_t cap = 0;
  const Sink* sink = nullptr;
  const Options* options = nullptr;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  bool over_cap = false;
  std::optional<std::string> sink_error;
};

// Returning anything but the byte count makes libcurl abort, so each early return 0 first records
// its reason in the Transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->received == 0) {
    // An announced length past the cap fails before anything is stored.
    curl_off_t length = -1;
    // An unknown length leaves total at 0, and then the running count alone enforces the cap.
    if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
      t->total = static_cast<std::uint64_t>(length);
      if (t->total > t->cap) {
        t->over_cap = true;
        return 0;
      }
    }
  }
  // Written as a subtraction because received never exceeds cap, so nothing can wrap. With a cap
  // of 100 and 90 received, a piece of 10 passes and one of 11 stops the transfer.
  if (n > t->cap - t->received) {
    t->over_cap = true;
    return 0;
  }
  t->received += n;
  if (Status s = (*t->sink)(std::string_view(data, n)); !s) {
    t->sink_error = s.error().display();
    return 0;
  }
  if (t->options->progress) t->options->progress(t->received, t->total, false);
  return n;
}

}  // namespace

std::optional<Failure> get(const std::string& url, std::uint64_t cap, const Sink& sink, const Options& options) {
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return Failure{Failure::Kind::Request, "could not start the HTTP client"};

  Transfer t;
  t.curl = curl.get();
  t.cap = cap;
  t.sink = &sink;
  t.options = &options;
  char error_text[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A status of 400 or above fails without its body reaching on_body, so it ends as Kind::Request
  // with the status set.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Release hosts answer asset downloads with redirects to their storage.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A file address works only when the caller gives it; a redirect cannot lead to a local file.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.deadline.count()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
  for (const auto& [name, value] : options.headers) {
    const std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) return Failure{Failure::Kind::Request, "could not set the request headers"};
    // Appending returns the head of the same list, so ownership is released before the reset,
    // which would otherwise free the list just grown. On a failed append the old list is still
    // owned and gets freed.
    headers.release();
    headers.reset(grown);
  }
  // libcurl keeps the pointer without copying the list, so headers must live until the transfer is
  // over.
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(c);
  if (options.progress) options.progress(t.received, t.total, true);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A stop from on_body also surfaces as a libcurl write error, so the two recorded causes must be
  // tested before code.
  if (t.over_cap) return Failure{Failure::Kind::Cap, "", status};
  if (t.sink_error) return Failure{Failure::Kind::Sink, *t.sink_error, status};
  if (code != CURLE_OK) {
    std::string text = error_text[0] ? error_text : curl_easy_strerror(code);
    return Failure{t.received > 0 ? Failure::Kind::Body : Failure::Kind::Request, std::move(text), status};
  }
  return std::nullopt;
}

Result<std::string> get_text(const std::string& url, std::uint64_t cap, const Options& options,
                             const RequestError& request_error) {
  std::string body;
  auto failure = get(
      url, cap,
      [&](std::string_view bytes) -> Status {
        body.append(bytes);
        return {};
      },
      options);
  if (failure) {
    switch (failure->kind) {
      case Failure::Kind::Cap: return Error::message(fmt::format("response from {} exceeds {}-byte cap", url, cap));
      case Failure::Kind::Body: return Error::message(fmt::format("reading body of {}: {}", url, failure->text));
      // Only Kind::Request gets here, since the sink above never returns an error.
      default: return request_error(*failure);
    }
  }
  for (size_t at = 0; at < body.size();) {
    const size_t n = utf8::sequence(body, at);
    if (n == 0) return Error::message(fmt::format("non-utf8 body from {}: invalid UTF-8 at byte {}", url, at));
    at += n;
  }
  return body;
}

}  // namespace http
