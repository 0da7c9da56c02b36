// The reverse-DNS id that names a game's per-user data directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace bundle {
class Bundle;
}

namespace game_id {

// Whether a game id may name a directory: not empty, no "/", "\", ".." or NUL,
// and not "." (which would name the data root itself).
Status validate_game_id(std::string_view id);

// A game id that passed validate_game_id; no other kind can be made, so holding a
// GameId is what lets a caller reach the file system with it.
class GameId {
 public:
  // First rule that yields wins: the configured id when valid, then the name hint,
  // then a digest of the serialised bundle, then "com.pomkiengine.unknown".
  static GameId resolve(std::optional<std::string_view> configured,
                        std::optional<std::string_view> hint,
                        const bundle::Bundle* bundle);
  // The text itself when it is a valid id.
  static std::optional<GameId> try_from_explicit(std::string_view text);

  const std::string& str() const { return id_; }
  bool operator==(const GameId&) const = default;

 private:
  explicit GameId(std::string id) : id_(std::move(id)) {}
  std::string id_;
};

// "com.pomkiengine." and the hint with every character outside [A-Za-z0-9_-]
// turned into "-" (upper case folded), "-" and "_" trimmed; none when empty.
std::optional<std::string> from_hint(std::string_view hint);
// "com.pomkiengine.auto" and the first 8 bytes in hex of the SHA-256 of the
// bundle's serialised bytes, hashed as they are produced rather than copied
// out first.
std::string from_bundle(const bundle::Bundle& bundle);

}  // namespace game_id
