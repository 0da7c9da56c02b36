// Sound effects: every sfx/*.wav of a project decoded whole into memory and
// fired by name.
#pragma once

#include <raylib.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound.hpp"
#include "project/vfs.hpp"

namespace sfx {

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

  // Plays the sound from its start (restarting it if it plays); unknown names do nothing.
  void play(std::string_view name);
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
  // The loaded sound, for callers that query raylib directly; null when unknown.
  const Sound* find(std::string_view name) const;
  const Manifest& manifest() const { return manifest_; }

 private:
  SfxLibrary() = default;

  std::map<std::string, sound::OwnedSound, std::less<>> sounds_;
  Manifest manifest_;
  float volume_ = 1.0f;
};

}  // namespace sfx
