/*
 * Loads a project's music into raylib streams and plays one track at a time, or two during a
 * crossfade. The current and the outgoing track are held as names and looked up in the track map
 * when needed. Starting, fading and stopping change those names together with the streams; a call
 * to update() each frame then feeds both streams and moves the fade on. Stream volumes are derived
 * from the player's volume, the game's volume and the fade's progress, and have to be handed to
 * raylib again when one of these changes.
 */
#include "audio/music.hpp"

#include <algorithm>
#include <cmath>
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
    // raylib takes the size as an int, so a larger file is emptied here rather than passed on with
    // a size cut short by the cast.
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
    // emplace leaves an existing key alone, so without the erase the later file would be dropped.
    lib.tracks_.emplace(entry.stem, Track(std::move(bytes), std::move(music)));
  }
  // The manifest is recorded even when tracks failed to load, so a broken file is not retried and
  // reported every frame, only after the manifest changes.
  lib.manifest_ = fs.music_manifest();
  return lib;
}

MusicLibrary::Track* MusicLibrary::current_track() {
  if (!current_) return nullptr;
  auto it = tracks_.find(*current_);
  return it == tracks_.end() ? nullptr : &it->second;
}

MusicLibrary::Track* MusicLibrary::track(const std::optional<std::string>& name) {
  if (!name) return nullptr;
  auto it = tracks_.find(*name);
  return it == tracks_.end() ? nullptr : &it->second;
}

void MusicLibrary::end_fade() {
  if (Track* out = track(fading_out_)) StopMusicStream(out->music.get());
  fading_out_.reset();
  fade_elapsed_ = fade_length_ = 0;
}

// The current track's part of the volume; the outgoing one gets the rest. At 0.5 s of a 2 s fade
// this is 0.25 against 0.75, and with no fade it is 1.
float MusicLibrary::fade_share() const {
  if (!fading_out_ || fade_length_ <= 0) return 1.0f;
  return std::clamp(fade_elapsed_ / fade_length_, 0.0f, 1.0f);
}

void MusicLibrary::apply_volumes() {
  const float base = volume_ * game_volume_;
  for (auto& [name, t] : tracks_) SetMusicVolume(t.music.get(), base);
  if (Track* in = current_track()) SetMusicVolume(in->music.get(), base * fade_share());
  if (Track* out = track(fading_out_)) SetMusicVolume(out->music.get(), base * (1.0f - fade_share()));
}

float MusicLibrary::gain(std::string_view name) const {
  const float base = volume_ * game_volume_;
  if (current_ && *current_ == name) return base * fade_share();
  if (fading_out_ && *fading_out_ == name) return base * (1.0f - fade_share());
  return 0.0f;
}

std::optional<std::string> MusicLibrary::playing() const {
  if (!current_) return std::nullopt;
  const Music* m = find(*current_);
  // raylib does not count a paused stream as playing, so the hold is tested first.
  if (!m || !(held_ || IsMusicStreamPlaying(*m))) return std::nullopt;
  return current_;
}

void MusicLibrary::fade_to(std::string_view name, float seconds) {
  auto it = tracks_.find(name);
  if (it == tracks_.end() || (current_ && *current_ == name)) return;
  // Written as a negation so that NaN lands here too; `seconds <= 0` would let it through.
  if (!(seconds > 0)) {
    start(name, true);
    return;
  }
  if (fading_out_ && *fading_out_ == name) {
    // Back to the track still fading out: it rises from where it is.
    const float share = fade_share();
    fading_out_.swap(current_);
    fade_length_ = seconds;
    // Keeps the volume continuous when the fade turns round. At share 0.25 the returning track
    // stands at 0.75; with a new length of 4 s, elapsed becomes 3 s, and 3 / 4 is again 0.75.
    fade_elapsed_ = seconds * (1.0f - share);
    apply_volumes();
    return;
  }
  end_fade();
  fading_out_ = current_;
  current_.reset();
  Track* out = track(fading_out_);
  // With nothing sounding to fade out (no track, or one ended or paused), the fade is dropped and
  // the new track begins at full volume.
  if (!out || !IsMusicStreamPlaying(out->music.get())) end_fade();
  sound::OwnedMusic& music = it->second.music;
  music->looping = true;
  fade_length_ = seconds;
  fade_elapsed_ = 0;
  current_ = it->first;
  apply_volumes();
  PlayMusicStream(music.get());
  if (held_) PauseMusicStream(music.get());
}

void MusicLibrary::start(std::string_view name, bool looping) {
  if (tracks_.empty()) return;
  auto it = tracks_.find(name);
  if (it == tracks_.end()) return;
  end_fade();
  if (Track* old = current_track()) StopMusicStream(old->music.get());
  current_.reset();
  // With both names cleared, every stream goes back to the full base volume, undoing the lower
  // level a cut-off fade may have left.
  apply_volumes();
  sound::OwnedMusic& music = it->second.music;
  music->looping = looping;
  PlayMusicStream(music.get());
  // Taken from the map key, not from `name`, which could be a view into the current_ string that
  // was reset above.
  current_ = it->first;
}

void MusicLibrary::stop() {
  end_fade();
  if (Track* track = current_track()) StopMusicStream(track->music.get());
  current_.reset();
}

void MusicLibrary::pause() {
  held_ = true;
  for (Track* t : {current_track(), track(fading_out_)})
    if (t) PauseMusicStream(t->music.get());
}

void MusicLibrary::resume() {
  held_ = false;
  for (Track* t : {current_track(), track(fading_out_)})
    if (t) ResumeMusicStream(t->music.get());
}

void MusicLibrary::update(float dt) {
  if (Track* t = track(fading_out_)) UpdateMusicStream(t->music.get());
  if (Track* t = current_track()) UpdateMusicStream(t->music.get());
  // While held, the fade stands still and goes on from the same point after resume().
  if (!fading_out_ || held_) return;
  if (std::isfinite(dt) && dt > 0) fade_elapsed_ += dt;
  // Ending the fade first makes the share 1, so the volumes applied next put the current track at
  // full.
  if (fade_elapsed_ >= fade_length_) end_fade();
  apply_volumes();
}

void MusicLibrary::set_volume(float v) {
  volume_ = sound::clamp_volume(v);
  apply_volumes();
}

void MusicLibrary::set_game_volume(float v) {
  game_volume_ = sound::clamp_volume(v);
  apply_volumes();
}

bool MusicLibrary::reload_if_changed(const sound::AudioDevice& device, const vfs::VirtualFs& fs) {
  if (fs.music_manifest() == manifest_) return false;
  const float keep = volume_, game = game_volume_;
  const bool held = held_;
  // The old tracks, the current one included, are unloaded by the assignment.
  *this = load(device, fs);
  held_ = held;
  game_volume_ = game;
  // Goes last because it also applies the volumes, which need the restored game volume.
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
