// Start-up of the tools window: the project, the window, the audio device and
// the assets the tabs show, in the order the state's members are declared.
#include <raylib.h>

#include "base/msg.hpp"
#include "export/icon.hpp"
#include "export/project_config.hpp"
#include "gfx/font.hpp"
#include "gfx/sprites.hpp"
#include "platform/file_manager.hpp"
#include "platform/library_log.hpp"
#include "tools/tools_state.hpp"

namespace tools {

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// The window may shrink to this; raygui keeps drawing at window coordinates.
constexpr int kMinWidth = 320, kMinHeight = 180;

// Gives nothing when the path resolves to no project; start carries on without one. The folder and
// sheet paths are only joined here, not checked for existence: for the directory `game`, sfx_dir
// becomes `game/sfx`.
std::optional<ProjectFiles> open_project(const std::string& path) {
  const auto project = resolve_project(path);
  if (!project) return std::nullopt;
  ProjectFiles p;
  p.files = vfs::FsBacked::from_script_path(project->script);
  p.sfx_dir = (project->dir / "sfx").string();
  p.music_dir = (project->dir / "music").string();
  p.sheet_path = (project->dir / "sprites.png").string();
  p.maps_dir = (project->dir / "maps").string();
  p.sprite_size = exporter::read_project_config(project->script).sprite_size;
  return p;
}

void load_sounds(State& s) {
  // A device that fails to open is printed, not returned, so start-up goes on. Both libraries then
  // keep their empty defaults, as they do without a project.
  if (auto device = sound::AudioDevice::open()) s.audio.emplace(std::move(*device));
  else msg::err("audio init failed: {}", device.error().display());
  if (!s.project || !s.audio) return;
  s.sounds = sfx::SfxLibrary::load(*s.audio, *s.project->files);
  s.tracks = music::MusicLibrary::load(*s.audio, *s.project->files);
}

// Has to run after load_sounds, because the jukebox takes its name lists from the libraries filled
// there.
void load_tabs(State& s) {
  jukebox::set_sounds(s.juke, s.sounds.names());
  jukebox::set_music(s.juke, s.tracks.names());
  s.saves = save_inspector::State::create(s.path);
  // Without a project the size falls back on the default that the picker's own State declares, and
  // the map tab follows it.
  s.picker.sprite_size = s.project ? s.project->sprite_size : tilepicker::State{}.sprite_size;
  s.maps.sprite_size = s.picker.sprite_size;
}

}  // namespace

Result<save_inspector::Opening> system_opener(const std::filesystem::path& path) {
  auto started = file_manager::open_in_file_manager(path);
  if (!started) return started.error();
  // Shared, as the outcome is a copyable function.
  return save_inspector::Opening(
      [opener = std::make_shared<file_manager::Started>(std::move(*started))] { return opener->finished(); });
}

gpu::Texture load_sheet(const State& s) {
  if (!s.project) return {};
  if (auto png = s.project->files->read_sprites()) return sprites::load_texture(*png);
  return {};
}

Result<std::unique_ptr<State>> start(const std::string& path) {
  library_log::install();
  auto s = std::make_unique<State>();
  s->path = path;
  s->project = open_project(path);

  // The window comes before the sheet and the font, since raylib can make textures only once its
  // graphics context exists.
  auto opened = window::Window::open(kWidth, kHeight, kMinWidth, kMinHeight, "Pomki Tools");
  if (!opened) return opened.error();
  s->window.emplace(std::move(*opened));
  icon::apply();

  load_sounds(*s);
  s->sheet = load_sheet(*s);
  if (s->project) s->sheet_time = s->project->files->sprites_mtime();
  s->font = font::load();
  // raygui keeps a copy of the Font struct, but the glyphs and texture it points to still belong
  // to s->font, so the atlas is stored first.
  tools_ui::apply_style(s->font.get());
  load_tabs(*s);
  return s;
}

}  // namespace tools
