// Music: every music/* track of a project, streamed from its encoded bytes,
// one track playing at a time (two while one fades into the other).
#pragma once

#include <raylib.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound.hpp"
#include "project/vfs.hpp"

namespace music {

class MusicLibrary {
 public:
  using Manifest = std::map<std::string, std::filesystem::file_time_type>;

  // No tracks, empty manifest, nothing current, volume 1.
  static MusicLibrary empty();
  // Every listed track the audio layer can decode; others are reported and left out.
  static MusicLibrary load(const sound::AudioDevice& device, const vfs::VirtualFs& fs);

  MusicLibrary(MusicLibrary&&) noexcept = default;
  MusicLibrary& operator=(MusicLibrary&&) noexcept = default;
  MusicLibrary(const MusicLibrary&) = delete;
  MusicLibrary& operator=(const MusicLibrary&) = delete;
  ~MusicLibrary() = default;

  // Starts the named track from its beginning, stopping the current one (the
  // same track restarts). An unknown name changes nothing.
  void start(std::string_view name, bool looping);
  // Starts the named track looping at silence and raises it to full over
  // `seconds` while the current one falls silent and stops: the fade goes
  // on in update(). No time (or less, or NaN) switches at once; the track
  // already current, or an unknown name, changes nothing.
  void fade_to(std::string_view name, float seconds);
  // Forgets the current track and stops (and rewinds) its stream.
  void stop();
  void pause();
  void resume();
  // Feeds the current track's stream (and a fading one's); once per frame,
  // with the time since the last call, which moves a fade on.
  void update(float dt = 0.0f);
  // The player's volume (settings, pause menu), clamped to 0..1.
  void set_volume(float v);
  float volume() const { return volume_; }
  // The game's own volume, clamped to 0..1, multiplied with the player's.
  void set_game_volume(float v);
  float game_volume() const { return game_volume_; }
  // The volume the track's stream is handed now (player, game and fade
  // multiplied); 0 for a track not playing.
  float gain(std::string_view name) const;
  // The current track while it plays (held by pause() too); none once it ended or stopped.
  std::optional<std::string> playing() const;
  // The track fading out, while a fade goes on.
  const std::optional<std::string>& fading_out() const { return fading_out_; }

  // Reloads everything when the project's music manifest differs from the
  // one seen at the last load, keeping the volume; the current track stops
  // and is forgotten. True when it reloaded.
  bool reload_if_changed(const sound::AudioDevice& device, const vfs::VirtualFs& fs);

  // The track most recently started and not stopped since (it may have
  // played to its end).
  const std::optional<std::string>& current() const { return current_; }
  std::size_t size() const { return tracks_.size(); }
  bool contains(std::string_view name) const;
  // Names in ascending order.
  std::vector<std::string> names() const;
  // The loaded stream, for callers that query raylib directly; null when unknown.
  const Music* find(std::string_view name) const;
  const Manifest& manifest() const { return manifest_; }

 private:
  // One stream and the encoded bytes it reads from: raylib keeps pointing
  // into them, so they live exactly as long as the stream. Members go in
  // reverse order, the stream first; a track is replaced by erasing it, never
  // by assignment, which would free the bytes under the old stream.
  struct Track {
    Track(std::unique_ptr<const vfs::Bytes> b, sound::OwnedMusic m) : bytes(std::move(b)), music(std::move(m)) {}
    Track(Track&&) noexcept = default;
    Track& operator=(Track&&) = delete;

    std::unique_ptr<const vfs::Bytes> bytes;
    sound::OwnedMusic music;
  };

  MusicLibrary() = default;
  Track* current_track();
  Track* track(const std::optional<std::string>& name);
  // Hands every stream its volume: the player's times the game's, times the fade's share.
  void apply_volumes();
  // Stops and forgets the track fading out.
  void end_fade();
  float fade_share() const;

  std::map<std::string, Track, std::less<>> tracks_;
  Manifest manifest_;
  std::optional<std::string> current_;
  std::optional<std::string> fading_out_;
  float fade_elapsed_ = 0;
  float fade_length_ = 0;
  bool held_ = false;  // paused by pause()
  float volume_ = 1.0f;
  float game_volume_ = 1.0f;
};

}  // namespace music
