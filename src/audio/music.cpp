#include "audio/music.hpp"

#include <limits>
#include <utility>

#include "base/msg.hpp"
#include "platform/library_log.hpp"

namespace music {

namespace {
constexpr std::size_t kModuleHeaderSize = 1084;
}  // namespace

MusicLibrary MusicLibrary::empty() { return MusicLibrary(); }

MusicLibrary MusicLibrary::load(const sound::AudioDevice&, const vfs::VirtualFs& fs) {
  library_log::Capture quiet;  // each failure is reported once, in the engine's words
  MusicLibrary lib;
  for (const vfs::MusicEntry& entry : fs.music_entries()) {
    std::optional<vfs::Bytes> read = fs.read_music(entry.stem, entry.extension);
    if (!read) continue;
    if (read->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) read->clear();
    read->shrink_to_fit();
    // Held on the heap so the address raylib keeps survives every move of the track.
    auto bytes = std::make_unique<const vfs::Bytes>(std::move(*read));
    std::string type = "." + entry.extension;
    sound::OwnedMusic music;
    // The module decoder copies a full 1084-byte header before it checks the
    // size, so a shorter file would be read past its end.
    bool too_short_module = entry.extension == "mod" && bytes->size() < kModuleHeaderSize;
    if (!too_short_module)
      music = sound::OwnedMusic(LoadMusicStreamFromMemory(
          type.c_str(), reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size())));
    // A stream with no frames is refused as well (and released with `music`):
    // looping it would spin the decoder forever inside the stream update.
    if (!IsMusicValid(music.get())) {
      msg::err("failed to load music '{}.{}': {}", entry.stem, entry.extension,
               "Music's buffer data data is null. Check provided buffer data");
      continue;
    }
    // A later entry of the same stem replaces the earlier one.
    lib.tracks_.erase(entry.stem);
    lib.tracks_.emplace(entry.stem, Track(std::move(bytes), std::move(music)));
  }
  lib.manifest_ = fs.music_manifest();
  return lib;
}

MusicLibrary::Track* MusicLibrary::current_track() {
  if (!current_) return nullptr;
  auto it = tracks_.find(*current_);
  return it == tracks_.end() ? nullptr : &it->second;
}

void MusicLibrary::start(std::string_view name, bool looping) {
  if (tracks_.empty()) return;
  auto it = tracks_.find(name);
  if (it == tracks_.end()) return;
  if (Track* old = current_track()) StopMusicStream(old->music.get());
  current_.reset();
  sound::OwnedMusic& music = it->second.music;
  music->looping = looping;
  PlayMusicStream(music.get());
  current_ = it->first;
}

void MusicLibrary::stop() {
  if (Track* track = current_track()) StopMusicStream(track->music.get());
  current_.reset();
}

void MusicLibrary::pause() {
  if (Track* track = current_track()) PauseMusicStream(track->music.get());
}

void MusicLibrary::resume() {
  if (Track* track = current_track()) ResumeMusicStream(track->music.get());
}

void MusicLibrary::update() {
  if (Track* track = current_track()) UpdateMusicStream(track->music.get());
}

void MusicLibrary::set_volume(float v) {
  volume_ = sound::clamp_volume(v);
  for (auto& [name, track] : tracks_) SetMusicVolume(track.music.get(), volume_);
}

bool MusicLibrary::reload_if_changed(const sound::AudioDevice& device, const vfs::VirtualFs& fs) {
  if (fs.music_manifest() == manifest_) return false;
  float keep = volume_;
  // The old tracks, the current one included, are unloaded by the assignment.
  *this = load(device, fs);
  set_volume(keep);
  return true;
}

bool MusicLibrary::contains(std::string_view name) const { return tracks_.find(name) != tracks_.end(); }

std::vector<std::string> MusicLibrary::names() const { return sound::keys_of(tracks_); }

const Music* MusicLibrary::find(std::string_view name) const {
  auto it = tracks_.find(name);
  return it == tracks_.end() ? nullptr : &it->second.music.get();
}

}  // namespace music
