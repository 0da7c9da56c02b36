#include "input/keymap_json.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "base/json_error.hpp"

using nlohmann::json;

namespace keymap {

namespace {

// Action names in action order: LEFT is action 1.
constexpr std::array<std::string_view, 7> ACTIONS = {"LEFT", "RIGHT", "UP", "DOWN", "BTN1", "BTN2", "BTN3"};

constexpr std::array<std::pair<int, std::string_view>, 22> NAMED = {{
    {32, "Space"},        {39, "Apostrophe"}, {44, "Comma"},  {45, "Minus"},        {46, "Period"},
    {47, "Slash"},        {59, "Semicolon"},  {61, "Equal"},  {91, "LeftBracket"},  {92, "Backslash"},
    {93, "RightBracket"}, {96, "Backtick"},   {258, "Tab"},   {260, "Insert"},      {262, "Right"},
    {263, "Left"},        {264, "Down"},      {265, "Up"},    {266, "PageUp"},      {267, "PageDown"},
    {268, "Home"},        {269, "End"},
}};

// The gamepad buttons a player can bind (those with a label in every
// family), under names that do not depend on the family.
constexpr std::array<std::pair<int, std::string_view>, 10> BUTTONS = {{
    {1, "DpadUp"}, {2, "DpadRight"}, {3, "DpadDown"}, {4, "DpadLeft"},       {5, "North"},
    {6, "East"},   {7, "South"},     {8, "West"},     {9, "LeftShoulder"}, {11, "RightShoulder"},
}};

// "A".."Z" and "0".."9" as views into one constant string.
constexpr std::string_view LETTERS_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The action (0-based) a member name selects, ignoring ASCII case.
std::optional<size_t> action_index(std::string_view name) {
  for (size_t i = 0; i < ACTIONS.size(); ++i)
    if (ascii_iequal(name, ACTIONS[i])) return i;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> key_label(int key) {
  if (key >= 'A' && key <= 'Z') return LETTERS_DIGITS.substr(key - 'A', 1);
  if (key >= '0' && key <= '9') return LETTERS_DIGITS.substr(26 + key - '0', 1);
  for (const auto& [code, name] : NAMED)
    if (code == key) return name;
  return std::nullopt;
}

std::optional<int> key_code(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  for (const auto& [code, n] : NAMED)
    if (n == name) return code;
  return std::nullopt;
}

std::optional<std::string_view> button_name(int button) {
  for (const auto& [code, name] : BUTTONS)
    if (code == button) return name;
  return std::nullopt;
}

std::optional<int> button_code(std::string_view name) {
  for (const auto& [code, n] : BUTTONS)
    if (n == name) return code;
  return std::nullopt;
}

namespace {

// One member of the file, an object from action name to a name `lookup`
// knows, into `slots`. Anything else is ignored.
template <class Lookup>
void read_slots(const json& doc, const char* member, Lookup lookup, std::array<std::optional<int>, 7>& slots) {
  auto found = doc.find(member);
  if (found == doc.end() || !found->is_object()) return;
  // The library keeps object members in ascending order of their names.
  for (const auto& [name, value] : found->items()) {
    const auto action = action_index(name);
    if (!action || !value.is_string()) continue;
    if (const auto code = lookup(value.template get_ref<const std::string&>())) slots[*action] = *code;
  }
}

template <class Name>
json write_slots(const std::array<std::optional<int>, 7>& slots, Name name_of) {
  json out = json::object();
  for (size_t i = 0; i < ACTIONS.size(); ++i) {
    if (!slots[i]) continue;
    if (const auto name = name_of(*slots[i])) out[std::string(ACTIONS[i])] = std::string(*name);
  }
  return out;
}

}  // namespace

Result<Keymap> parse(std::string_view text) {
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    return Error::message(json_error::text(e));
  }
  Keymap keymap;
  if (!doc.is_object()) return keymap;
  read_slots(doc, "overrides", key_code, keymap.overrides);
  read_slots(doc, "buttons", button_code, keymap.buttons);
  return keymap;
}

Result<std::string> serialize(const Keymap& keymap) {
  try {
    json doc = json::object();
    doc["overrides"] = write_slots(keymap.overrides, key_label);
    // Only when there are any, so a keyboard-only keymap reads as it always did.
    if (json buttons = write_slots(keymap.buttons, button_name); !buttons.empty()) doc["buttons"] = std::move(buttons);
    return doc.dump(2, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return Error::message("serialize keymap: " + json_error::text(e));
  }
}

}  // namespace keymap
