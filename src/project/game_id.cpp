/*
 * Turns what is known of a game into an id fit to name a directory. GameId::resolve tries the
 * configured id, the hint and the bundle in turn and ends in a fixed id, so it has an answer for
 * every input. Text given from outside must pass validate_game_id; ids built here need no such
 * check, because the prefix is followed by letters, digits, "-" and "_" alone, which can form
 * neither a separator nor "..".
 */
#include "project/game_id.hpp"

#include <fmt/format.h>

#include "project/bundle.hpp"
#include "base/sha256.hpp"
#include "base/utf8.hpp"

namespace game_id {

namespace {

constexpr std::string_view kPrefix = "com.pomkiengine.";

bool is_id_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

Status validate_game_id(std::string_view id) {
  if (id.empty()) return Error::message("game_id cannot be empty");
  // NUL would cut the path short at the operating system.
  if (id.find('/') != std::string_view::npos || id.find('\\') != std::string_view::npos ||
      id.find("..") != std::string_view::npos || id.find('\0') != std::string_view::npos)
    return Error::message(
        fmt::format("game_id '{}' contains illegal characters (no '/', '\\', or '..')", id));
  if (id == ".") return Error::message("game_id '.' does not name a directory of its own");
  return {};
}

// Maps by character, not by byte, so a multi-byte character gives one "-". "My Game!" becomes
// "my-game-" and is trimmed to "my-game".
std::optional<std::string> from_hint(std::string_view hint) {
  std::string mapped;
  for (size_t pos = 0; pos < hint.size();) {
    utf8::Char ch = utf8::char_at(hint, pos);
    pos += ch.length;
    char32_t c = ch.code;
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    mapped += (c < 0x80 && is_id_char(static_cast<unsigned char>(c))) ? static_cast<char>(c) : '-';
  }
  size_t first = mapped.find_first_not_of("-_");
  if (first == std::string::npos) return std::nullopt;
  size_t last = mapped.find_last_not_of("-_");
  return std::string(kPrefix) + mapped.substr(first, last - first + 1);
}

namespace {

std::string id_from_digest(const sha256::Digest& digest) {
  std::string id = std::string(kPrefix) + "auto";
  // Eight bytes make 16 digits; the zero padding keeps the length fixed.
  for (int i = 0; i < 8; ++i) id += fmt::format("{:02x}", digest[i]);
  return id;
}

}  // namespace

std::string from_bundle(const bundle::Bundle& bundle) {
  sha256::Hasher hasher;
  // Serialising to a sink does not fail; were it to, the bytes hashed so far
  // still give a stable id.
  (void)bundle.serialize([&](std::string_view bytes) -> Status {
    hasher.update(bytes);
    return {};
  });
  return id_from_digest(hasher.finish());
}

GameId GameId::resolve(std::optional<std::string_view> configured,
                       std::optional<std::string_view> hint,
                       const bundle::Bundle* bundle) {
  // An invalid configured id is passed over without an error.
  if (configured && validate_game_id(*configured)) return GameId(std::string(*configured));
  if (hint) {
    if (auto id = game_id::from_hint(*hint)) return GameId(std::move(*id));
  }
  if (bundle) {
    return GameId(game_id::from_bundle(*bundle));
  }
  // Games that reach this line share one id.
  return GameId(std::string(kPrefix) + "unknown");
}

std::optional<GameId> GameId::try_from_explicit(std::string_view text) {
  if (!validate_game_id(text)) return std::nullopt;
  return GameId(std::string(text));
}

}  // namespace game_id
