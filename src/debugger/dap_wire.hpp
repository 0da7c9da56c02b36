// The Debug Adapter Protocol's framing: "Content-Length: N", a blank line,
// then N bytes of JSON. A Reader takes bytes as they arrive (several messages
// in one read, one message over several reads) and gives whole messages; a
// header it cannot read, a body over the size cap or a body that is no JSON
// object makes it fail for good, and the connection is dropped. frame() makes
// the bytes of one outgoing message.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace dap_wire {

// The largest message body accepted (and the largest header line).
inline constexpr std::size_t MAX_BODY = 1 << 20;
inline constexpr std::size_t MAX_HEADER = 1024;

class Reader {
 public:
  void feed(std::string_view bytes);
  // The next whole message, none until one has arrived, or the error that
  // ended the stream (then always that error).
  std::optional<Result<nlohmann::json>> next();

 private:
  std::string buffer_;
  std::optional<Error> failed_;
};

std::string frame(const nlohmann::json& message);

}  // namespace dap_wire
