// One frame of the tools window: a flat list of named steps, in the order the
// user sees their effects.
#include <raygui.h>
#include <raylib.h>

#include <array>

#include "base/msg.hpp"
#include "tools/palette_tab.hpp"
#include "tools/tools_input.hpp"
#include "tools/tools_state.hpp"

namespace tools {

namespace {

struct TabButton {
  Tab tab;
  Rectangle bounds;
  const char* label;
};
constexpr std::array<TabButton, 5> kTabs = {{
    {Tab::Jukebox, {20, 20, 170, 36}, "Jukebox [1]"},
    {Tab::TilePicker, {200, 20, 210, 36}, "TilePicker [2]"},
    {Tab::SaveInspector, {420, 20, 250, 36}, "SaveInspector [3]"},
    {Tab::ColorPalette, {680, 20, 230, 36}, "ColorPalette [4]"},
    {Tab::Map, {920, 20, 130, 36}, "Map [5]"},
}};

// The toast sits in the bottom-right corner, over the tab's help line.
constexpr Rectangle kToastPanel{900, 652, 360, 48};
constexpr Vector2 kToastTextAt{912, 666};
constexpr float kToastTextSize = 12;

void show(State& s, const std::optional<std::string>& text) {
  if (text) s.toast = Toast{*text, kToastSeconds};
}

void carry_out(State& s, const jukebox::Request& req) {
  if (req.play_sound) s.sounds.play(*req.play_sound);
  if (req.start_music) s.tracks.start(*req.start_music, false);
  if (req.stop_music) s.tracks.stop();
}

// New names after a sound or music file changed; the selections stay in range.
void reload_sounds(State& s) {
  if (!s.project || !s.audio) return;
  if (s.sounds.reload_if_changed(*s.audio, *s.project->files)) {
    jukebox::set_sounds(s.juke, s.sounds.names());
    msg::info("jukebox reloaded sfx ({} sound(s))", s.juke.sounds.size());
  }
  if (s.tracks.reload_if_changed(*s.audio, *s.project->files)) {
    jukebox::set_music(s.juke, s.tracks.names());
    msg::info("jukebox reloaded music ({} track(s))", s.juke.music.size());
  }
}

// Also when the sheet appears or goes away.
void reload_sheet(State& s) {
  if (!s.project) return;
  const vfs::MTime now = s.project->files->sprites_mtime();
  if (now == s.sheet_time) return;
  s.sheet = load_sheet(s);
  s.sheet_time = now;
  msg::info("tools reloaded sprites.png");
}

// Maps read again after their files changed; a map that no longer parses keeps
// its last good version and says why once.
void reload_maps(State& s) {
  if (!s.project) return;
  for (const std::string& line : map_tab::refresh(s.maps, *s.project->files)) {
    if (line.starts_with("tools reloaded map ")) msg::info("{}", line);
    else msg::err("{}", line);
  }
}

void handle_tab_input(State& s, const tools_input::Snapshot& in) {
  const std::optional<tilepicker::Sheet> sheet_size =
      s.sheet ? std::optional(tilepicker::Sheet{s.sheet->width, s.sheet->height}) : std::nullopt;
  switch (s.tab) {
    case Tab::Jukebox: carry_out(s, jukebox::handle_input(in, s.juke)); break;
    case Tab::TilePicker: show(s, tilepicker::handle_input(in, s.picker, sheet_size, s.clipboard)); break;
    case Tab::SaveInspector: show(s, save_inspector::handle_input(in, s.saves, s.opener)); break;
    case Tab::ColorPalette: show(s, palette_tab::handle_input(in, s.clipboard)); break;
    case Tab::Map: map_tab::handle_input(in, s.maps); break;
  }
}

void draw_tab_buttons(State& s) {
  for (const auto& b : kTabs)
    if (tools_ui::tab_button(b.bounds, b.label, s.tab == b.tab)) s.tab = b.tab;
}

jukebox::View jukebox_view(const State& s) {
  jukebox::View view{s.path, std::nullopt, std::nullopt, s.tracks.current()};
  if (s.project) {
    view.sfx_dir = s.project->sfx_dir;
    view.music_dir = s.project->music_dir;
  }
  return view;
}

// The content's buttons answer clicks while they draw.
void draw_tab_content(State& s, const tools_input::Snapshot& in) {
  const Font& font = s.font.get();
  switch (s.tab) {
    case Tab::Jukebox: carry_out(s, jukebox::draw(font, s.juke, jukebox_view(s))); break;
    case Tab::TilePicker: {
      const std::optional<std::string> sheet_path =
          s.project ? std::optional(s.project->sheet_path) : std::nullopt;
      tilepicker::draw(font, s.picker, s.sheet ? &s.sheet.get() : nullptr, sheet_path);
      break;
    }
    case Tab::SaveInspector: show(s, save_inspector::draw(font, s.saves, s.path, s.opener, in.now)); break;
    case Tab::ColorPalette: palette_tab::draw(font, GetMousePosition()); break;
    case Tab::Map: {
      const std::optional<std::string> maps_dir = s.project ? std::optional(s.project->maps_dir) : std::nullopt;
      map_tab::draw(font, s.maps, s.sheet ? &s.sheet.get() : nullptr, maps_dir, GetMousePosition());
      break;
    }
  }
}

void draw_toast(const State& s) {
  if (!s.toast) return;
  GuiPanel(kToastPanel, nullptr);
  tools_ui::text(s.font.get(), s.toast->text, kToastTextAt.x, kToastTextAt.y, tools_ui::kBlack, kToastTextSize);
}

// After drawing, so that a selection changed by a click this frame plays too.
void audition(State& s) {
  if (s.tab != Tab::Jukebox) return;
  if (auto name = jukebox::audition(s.juke)) s.sounds.play(*name);
}

}  // namespace

void frame(State& s) {
  const tools_input::Snapshot in = tools_input::read();
  tick(s.toast, in.dt);
  reload_sounds(s);
  s.tracks.update();
  reload_sheet(s);
  reload_maps(s);
  if (auto t = tab_for_keys(in)) s.tab = *t;
  handle_tab_input(s, in);
  show(s, save_inspector::follow_open(s.saves, in.now));
  BeginDrawing();
  ClearBackground(tools_ui::kBackground);
  draw_tab_buttons(s);
  draw_tab_content(s, in);
  draw_toast(s);
  EndDrawing();
  audition(s);
}

}  // namespace tools
