// Sound effects: every sfx/*.wav of a project decoded whole into memory and
// fired by name, each sound on a few voices of its own so it can overlap itself.
#pragma once

#include <raylib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound.hpp"
#include "project/vfs.hpp"

namespace sfx {

// How one sound is started. Out-of-range values are brought into range by clamped().
struct PlayOptions {
  float volume = 1.0f;  // 0..1, multiplied with the library's volume
  float pitch = 1.0f;   // kMinPitch..kMaxPitch; 2 is an octave up, at twice the speed
  float pan = 0.0f;     // -1 left .. 1 right
  bool loop = false;    // plays again from the start at each end until stopped
};

inline constexpr float kMinPitch = 0.125f;
inline constexpr float kMaxPitch = 8.0f;
// Voices of one sound; a play beyond them cuts the one started longest ago.
inline constexpr std::size_t kVoicesPerSound = 8;

// Clamps each value into its range; NaN gives silence, base pitch, centre.
PlayOptions clamped(PlayOptions o);

// Names one started voice for as long as it plays; never reused in a session.
using Handle = std::int64_t;

// What a voice was given and what it does now, as the mixer was told.
struct VoiceState {
  std::string sound;
  PlayOptions options;  // clamped
  float gain = 0;       // options.volume times the library's volume
  bool playing = false;   // as playing() answers
  bool sounding = false;  // what the mixer does this instant (false between a loop's end and its restart)
};

class SfxLibrary {
 public:
  using Manifest = std::map<std::string, std::filesystem::file_time_type>;

  // No sounds, empty manifest, volume 1: the library of a game without audio.
  static SfxLibrary empty();
  // Every listed stem that decodes as WAV; others are reported and left out.
  static SfxLibrary load(const sound::AudioDevice& device, const vfs::VirtualFs& fs);

  SfxLibrary(SfxLibrary&&) noexcept = default;
  SfxLibrary& operator=(SfxLibrary&&) noexcept = default;
  SfxLibrary(const SfxLibrary&) = delete;
  SfxLibrary& operator=(const SfxLibrary&) = delete;
  ~SfxLibrary() = default;

  // Starts the sound on a free voice of its own, or on the one started
  // longest ago when all are busy. Unknown names start nothing (no handle).
  std::optional<Handle> play(std::string_view name, PlayOptions options = {});
  // Stops the voice if the handle still names one; anything else does nothing.
  void stop(Handle handle);
  void stop_all();
  // Whether the voice still plays (a looping one counts until stopped).
  bool playing(Handle handle) const;
  // Once per frame: starts looping voices again that reached their end.
  void update();
  // Holds every voice and lets them go on again, for the pause menu.
  void pause();
  void resume();
  std::optional<VoiceState> voice(Handle handle) const;
  // Voices of the sound playing now.
  std::size_t voices_playing(std::string_view name) const;

  // Clamps v to 0..1, keeps it and applies it to every sound.
  void set_volume(float v);
  float volume() const { return volume_; }

  // Reloads everything when the project's sound manifest differs from the
  // one seen at the last load, keeping the volume. True when it reloaded.
  bool reload_if_changed(const sound::AudioDevice& device, const vfs::VirtualFs& fs);

  std::size_t size() const { return sounds_.size(); }
  bool contains(std::string_view name) const;
  // Names in ascending order.
  std::vector<std::string> names() const;
  // The loaded sound (its first voice), for callers that query raylib
  // directly; null when unknown.
  const Sound* find(std::string_view name) const;
  const Manifest& manifest() const { return manifest_; }

 private:
  struct Voice {
    Sound sound{};       // the entry's sound or one of its aliases, owned by the entry
    Handle handle = 0;   // 0: never started or stopped
    std::uint64_t started = 0;
    PlayOptions options;
    bool held = false;   // paused by pause(), to go on at resume()
  };
  // One decoded sound and the voices made for it so far: the first voice is
  // the sound itself, the others aliases of its samples. Aliases go first
  // when the entry goes.
  struct Entry {
    explicit Entry(sound::OwnedSound s) : sound(std::move(s)) {}
    sound::OwnedSound sound;
    std::vector<sound::OwnedSoundAlias> aliases;
    std::vector<Voice> voices;
  };

  SfxLibrary() = default;
  Voice& free_voice(Entry& entry);
  void apply(const Voice& v) const;
  bool active(const Voice& v) const;
  const Voice* find_voice(Handle handle, const std::string** name = nullptr) const;

  std::map<std::string, Entry, std::less<>> sounds_;
  Manifest manifest_;
  float volume_ = 1.0f;
  Handle next_handle_ = 1;
  std::uint64_t clock_ = 0;  // orders voices by start
};

}  // namespace sfx
