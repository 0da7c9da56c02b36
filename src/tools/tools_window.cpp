#include "tools/tools_window.hpp"

#include <raygui.h>
#include <raylib.h>

#include <array>
#include <system_error>

#include "audio/music.hpp"
#include "audio/sfx.hpp"
#include "audio/sound.hpp"
#include "base/msg.hpp"
#include "cli/cli.hpp"
#include "export/icon.hpp"
#include "gfx/font.hpp"
#include "gfx/gpu.hpp"
#include "gfx/sprites.hpp"
#include "platform/file_manager.hpp"
#include "platform/library_log.hpp"
#include "project/vfs.hpp"
#include "script/config.hpp"
#include "session/window.hpp"
#include "tools/jukebox.hpp"
#include "tools/palette_tab.hpp"
#include "tools/save_inspector.hpp"
#include "tools/tilepicker.hpp"
#include "tools/tools_ui.hpp"

namespace fs = std::filesystem;

namespace tools {

std::optional<Project> resolve_project(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Project{path, fs::path(path) / "main.lua"};
  auto script = cli::resolve_script_path(path);
  if (!script) return std::nullopt;
  fs::path dir = fs::path(*script).parent_path();
  if (dir.empty()) dir = ".";
  return Project{dir, *script};
}

std::optional<Tab> tab_for_keys(const tools_input::Snapshot& in) {
  constexpr std::array<std::pair<int, Tab>, 4> kKeys = {{
      {KEY_ONE, Tab::Jukebox},
      {KEY_TWO, Tab::TilePicker},
      {KEY_THREE, Tab::SaveInspector},
      {KEY_FOUR, Tab::ColorPalette},
  }};
  std::optional<Tab> tab;
  for (const auto& [key, t] : kKeys)
    if (in.key_pressed(key)) tab = t;
  return tab;
}

void tick(std::optional<Toast>& toast, float dt) {
  if (!toast) return;
  toast->left -= dt;
  if (toast->left <= 0) toast.reset();
}

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct TabButton {
  Tab tab;
  Rectangle bounds;
  const char* label;
};
constexpr std::array<TabButton, 4> kTabs = {{
    {Tab::Jukebox, {20, 20, 170, 36}, "Jukebox [1]"},
    {Tab::TilePicker, {200, 20, 210, 36}, "TilePicker [2]"},
    {Tab::SaveInspector, {420, 20, 250, 36}, "SaveInspector [3]"},
    {Tab::ColorPalette, {680, 20, 230, 36}, "ColorPalette [4]"},
}};

// The project's files and where the tabs say they are.
struct ProjectFiles {
  vfs::VfsHandle files;
  std::string sfx_dir, music_dir, sheet_path;
  int sprite_size = 16;
};

std::optional<ProjectFiles> open_project(const std::string& path) {
  const auto project = resolve_project(path);
  if (!project) return std::nullopt;
  ProjectFiles p;
  p.files = vfs::FsBacked::from_script_path(project->script);
  p.sfx_dir = (project->dir / "sfx").string();
  p.music_dir = (project->dir / "music").string();
  p.sheet_path = (project->dir / "sprites.png").string();
  p.sprite_size = config::Config::read_for_export(project->script).sprite_size;
  return p;
}

gpu::Texture load_sheet(const std::optional<ProjectFiles>& project) {
  if (!project) return {};
  if (auto png = project->files->read_sprites()) return sprites::load_texture(*png);
  return {};
}

void draw_toast(const Font& font, const std::optional<Toast>& toast) {
  if (!toast) return;
  GuiPanel({900, 652, 360, 48}, nullptr);
  tools_ui::text(font, toast->text, 912, 666, tools_ui::kBlack, 12);
}

}  // namespace

Status run(const std::string& path) {
  library_log::install();
  const std::optional<ProjectFiles> project = open_project(path);

  auto opened = window::Window::open(kWidth, kHeight, 320, 180, "Pomki Tools");
  if (!opened) return opened.error();
  // Everything that holds GPU or audio objects is declared after the window
  // (and the libraries after the device), so it is released first.
  window::Window win = std::move(*opened);
  icon::apply();

  std::optional<sound::AudioDevice> audio;
  if (auto device = sound::AudioDevice::open()) audio.emplace(std::move(*device));
  else msg::err("audio init failed: {}", device.error().display());
  sfx::SfxLibrary sounds = sfx::SfxLibrary::empty();
  music::MusicLibrary tracks = music::MusicLibrary::empty();
  if (project && audio) {
    sounds = sfx::SfxLibrary::load(*audio, *project->files);
    tracks = music::MusicLibrary::load(*audio, *project->files);
  }

  gpu::Texture sheet = load_sheet(project);
  vfs::MTime sheet_time;
  if (project) sheet_time = project->files->sprites_mtime();

  const gpu::FontAtlas font = font::load();
  tools_ui::apply_style(font.get());

  jukebox::State juke;
  jukebox::set_sounds(juke, sounds.names());
  jukebox::set_music(juke, tracks.names());
  save_inspector::State saves = save_inspector::State::create(path);
  tilepicker::State picker;
  picker.sprite_size = project ? project->sprite_size : 16;

  const jukebox::View base_view{path, project ? std::optional(project->sfx_dir) : std::nullopt,
                                project ? std::optional(project->music_dir) : std::nullopt, std::nullopt};
  const std::optional<std::string> sheet_path = project ? std::optional(project->sheet_path) : std::nullopt;
  const tools_ui::Clipboard clipboard = tools_ui::system_clipboard;
  const save_inspector::Opener opener = file_manager::open_in_file_manager;

  Tab tab = Tab::Jukebox;
  std::optional<Toast> toast;
  const auto show = [&toast](const std::optional<std::string>& text) {
    if (text) toast = Toast{*text, kToastSeconds};
  };
  const auto carry_out = [&](const jukebox::Request& req) {
    if (req.play_sound) sounds.play(*req.play_sound);
    if (req.start_music) tracks.start(*req.start_music, false);
    if (req.stop_music) tracks.stop();
  };

  while (!WindowShouldClose()) {
    const tools_input::Snapshot in = tools_input::read();
    tick(toast, in.dt);

    if (project && audio) {
      if (sounds.reload_if_changed(*audio, *project->files)) {
        jukebox::set_sounds(juke, sounds.names());
        msg::info("jukebox reloaded sfx ({} sound(s))", juke.sounds.size());
      }
      if (tracks.reload_if_changed(*audio, *project->files)) {
        jukebox::set_music(juke, tracks.names());
        msg::info("jukebox reloaded music ({} track(s))", juke.music.size());
      }
    }
    tracks.update();
    if (project) {
      const vfs::MTime now = project->files->sprites_mtime();
      if (now != sheet_time) {
        sheet = load_sheet(project);
        sheet_time = now;
        msg::info("tools reloaded sprites.png");
      }
    }

    if (auto t = tab_for_keys(in)) tab = *t;
    const std::optional<tilepicker::Sheet> sheet_size =
        sheet ? std::optional(tilepicker::Sheet{sheet->width, sheet->height}) : std::nullopt;
    switch (tab) {
      case Tab::Jukebox: carry_out(jukebox::handle_input(in, juke)); break;
      case Tab::TilePicker: show(tilepicker::handle_input(in, picker, sheet_size, clipboard)); break;
      case Tab::SaveInspector: show(save_inspector::handle_input(in, saves, opener)); break;
      case Tab::ColorPalette: show(palette_tab::handle_input(in, clipboard)); break;
    }

    BeginDrawing();
    ClearBackground(tools_ui::kBackground);
    for (const auto& b : kTabs)
      if (tools_ui::tab_button(b.bounds, b.label, tab == b.tab)) tab = b.tab;
    switch (tab) {
      case Tab::Jukebox: {
        jukebox::View view = base_view;
        view.playing = tracks.current();
        carry_out(jukebox::draw(font.get(), juke, view));
        break;
      }
      case Tab::TilePicker: tilepicker::draw(font.get(), picker, sheet ? &sheet.get() : nullptr, sheet_path); break;
      case Tab::SaveInspector: show(save_inspector::draw(font.get(), saves, path, opener)); break;
      case Tab::ColorPalette: palette_tab::draw(font.get(), GetMousePosition()); break;
    }
    draw_toast(font.get(), toast);
    EndDrawing();

    if (tab == Tab::Jukebox) {
      if (auto name = jukebox::audition(juke)) sounds.play(*name);
    }
  }
  return {};
}

}  // namespace tools
