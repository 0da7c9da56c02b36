/*
 * Turns a stream of bytes into JSON messages and back. feed() gathers bytes in buffer_, and next()
 * takes one message off its front, so callers repeat next() until it gives none. The first error
 * is kept in failed_ and ends the reader: later bytes are ignored, and a new connection needs a
 * new Reader.
 */
#include "debugger/dap_wire.hpp"

#include <charconv>

namespace dap_wire {

namespace {

constexpr std::string_view kEnd = "\r\n\r\n";

// Header names are matched without regard to ASCII case, so "content-length:" is accepted as well.
bool iequals_prefix(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = line[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

void Reader::feed(std::string_view bytes) {
  if (!failed_) buffer_.append(bytes);
}

std::optional<Result<nlohmann::json>> Reader::next() {
  if (failed_) return Result<nlohmann::json>(*failed_);
  const std::size_t end = buffer_.find(kEnd);
  if (end == std::string::npos) {
    // Without this limit, a client that never sends the blank line would make the buffer grow
    // without end.
    if (buffer_.size() > MAX_HEADER) failed_ = Error::message("debugger: a message header longer than 1 KiB");
    return failed_ ? std::optional<Result<nlohmann::json>>(Result<nlohmann::json>(*failed_)) : std::nullopt;
  }
  // Header lines; only Content-Length matters.
  std::optional<std::size_t> length;
  std::string_view header(buffer_.data(), end);
  while (!header.empty()) {
    const std::size_t cut = header.find("\r\n");
    const std::string_view line = header.substr(0, cut);
    header = cut == std::string_view::npos ? std::string_view{} : header.substr(cut + 2);
    constexpr std::string_view kName = "content-length:";
    if (!iequals_prefix(line, kName)) continue;
    std::string_view value = line.substr(kName.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::size_t n = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The number must fill the rest of the line: "12x" or an empty value ends the search.
    if (ec != std::errc() || ptr != value.data() + value.size()) break;
    length = n;
  }
  if (!length) {
    failed_ = Error::message("debugger: a message without a readable Content-Length");
    return Result<nlohmann::json>(*failed_);
  }
  if (*length > MAX_BODY) {
    failed_ = Error::message("debugger: a message of " + std::to_string(*length) + " bytes, over the 1 MiB limit");
    return Result<nlohmann::json>(*failed_);
  }
  // For "Content-Length: 2", a blank line and "{}", end is 17, start is 21, and 23 bytes are
  // erased below.
  const std::size_t start = end + kEnd.size();
  // The body is incomplete. The header stays in the buffer and is read again on the next call.
  if (buffer_.size() - start < *length) return std::nullopt;
  // The last argument turns exceptions off; bad JSON comes back as a discarded value, tested
  // below.
  nlohmann::json message = nlohmann::json::parse(buffer_.begin() + static_cast<std::ptrdiff_t>(start),
                                                 buffer_.begin() + static_cast<std::ptrdiff_t>(start + *length),
                                                 nullptr, false);
  buffer_.erase(0, start + *length);
  if (message.is_discarded() || !message.is_object()) {
    failed_ = Error::message("debugger: a message that is no JSON object");
    return Result<nlohmann::json>(*failed_);
  }
  return Result<nlohmann::json>(std::move(message));
}

std::string frame(const nlohmann::json& message) {
  // Lua strings can hold any bytes; invalid UTF-8 is replaced, where the default handler would
  // throw.
  const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace dap_wire
