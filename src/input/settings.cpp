/*
 * Turns settings into JSON text and back. Reading starts from a default Settings and replaces just
 * the members found with the right type.
 */
#include "input/settings.hpp"

#include <nlohmann/json.hpp>

#include "base/json_error.hpp"

using nlohmann::json;

namespace settings {

namespace {

float number_or(const json& doc, const char* key, float fallback) {
  auto it = doc.find(key);
  // Integers pass this test too, so a stored 1 reads as 1.0.
  if (it == doc.end() || !it->is_number()) return fallback;
  return static_cast<float>(it->get<double>());
}

}  // namespace

Result<Settings> parse(std::string_view text) {
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return Error::message(json_error::text(e));
  }
  Settings s;
  if (!doc.is_object()) return s;
  // Each volume looks for its own member, then "volume", then the default: {"volume": 0.5,
  // "sfx_volume": 0.2} gives music 0.5 and sfx 0.2.
  const float base = number_or(doc, "volume", s.music_volume);
  s.music_volume = number_or(doc, "music_volume", base);
  s.sfx_volume = number_or(doc, "sfx_volume", base);
  if (auto it = doc.find("fullscreen"); it != doc.end() && it->is_boolean()) s.fullscreen = it->get<bool>();
  return s;
}

Result<std::string> serialize(const Settings& s) {
  try {
    json doc = json::object();
    doc["fullscreen"] = s.fullscreen;
    doc["music_volume"] = static_cast<double>(s.music_volume);
    doc["sfx_volume"] = static_cast<double>(s.sfx_volume);
    return doc.dump(2, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return Error::message("serialize settings: " + json_error::text(e));
  }
}

}  // namespace settings
