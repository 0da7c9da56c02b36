/*
 * Turns a request of the pause menu into a change of the Session. carry_out visits the action and
 * picks a branch by its type: volumes go to the settings, then to the sound library, then to disk;
 * a new keymap is stored and written; fullscreen and reset are passed on to the code that owns
 * them. Quit and screenshot merely set a flag.
 */
#include "session/pause_actions.hpp"

#include <algorithm>
#include <type_traits>

#include "base/msg.hpp"
#include "input/player_files.hpp"
#include "project/save.hpp"
#include "session/hotkeys.hpp"
#include "session/reload.hpp"
#include "session/state.hpp"

namespace session {

namespace {

void write_settings(const Session& s) {
  if (auto st = settings::write(*s.game_id, s.settings); !st) msg::err("settings write failed: {}", st.error().display());
}

void clear_save(const Session& s) {
  if (auto st = save::clear_save(*s.game_id); !st) msg::err("save clear failed: {}", st.error().display());
  else msg::info("save data cleared");
}

void replace_keymap(Session& s, const keymap::Keymap& km) {
  s.keymap = km;
  if (auto st = keymap::write(*s.game_id, s.keymap); !st) msg::err("keymap write failed: {}", st.error().display());
}

}  // namespace

void carry_out(Session& s, const pause_menu::PauseAction& action) {
  // The chain has no final else: a type without a branch, such as Resume, compiles and does
  // nothing.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, pause_menu::MusicVolume>) {
          // Clamped before it is stored, so the library and the file get the same value: 1.3
          // becomes 1.
          s.settings.music_volume = std::clamp(a.value, 0.0f, 1.0f);
          s.music->set_volume(s.settings.music_volume);
          write_settings(s);
        } else if constexpr (std::is_same_v<A, pause_menu::SfxVolume>) {
          s.settings.sfx_volume = std::clamp(a.value, 0.0f, 1.0f);
          s.sfx->set_volume(s.settings.sfx_volume);
          write_settings(s);
        } else if constexpr (std::is_same_v<A, pause_menu::ToggleFullscreen>) {
          toggle_fullscreen(s);
        } else if constexpr (std::is_same_v<A, pause_menu::ResetGame>) {
          reload::reset(s);
        } else if constexpr (std::is_same_v<A, pause_menu::ClearSave>) {
          clear_save(s);
        } else if constexpr (std::is_same_v<A, pause_menu::Keymap>) {
          replace_keymap(s, a.keymap);
        } else if constexpr (std::is_same_v<A, pause_menu::Quit>) {
          // run() tests this before it starts another frame.
          s.quit = true;
        } else if constexpr (std::is_same_v<A, pause_menu::Screenshot>) {
          s.screenshot_pending = true;
        }
        // Resume: the menu has already closed itself.
      },
      action);
}

}  // namespace session
