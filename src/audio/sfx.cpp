#include "audio/sfx.hpp"

#include <limits>
#include <utility>

#include "base/msg.hpp"
#include "platform/library_log.hpp"

namespace sfx {

SfxLibrary SfxLibrary::empty() { return SfxLibrary(); }

SfxLibrary SfxLibrary::load(const sound::AudioDevice&, const vfs::VirtualFs& fs) {
  library_log::Capture quiet;  // each failure is reported once, in the engine's words
  SfxLibrary lib;
  for (const std::string& stem : fs.sfx_stems()) {
    std::optional<vfs::Bytes> bytes = fs.read_sfx(stem);
    if (!bytes) continue;
    // The decoder takes an int size; anything larger cannot be a sound we could hold anyway.
    if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) bytes->clear();
    Wave wave = LoadWaveFromMemory(".wav", reinterpret_cast<const unsigned char*>(bytes->data()),
                                   static_cast<int>(bytes->size()));
    // A wave without frames counts as no data: the mixer divides by the
    // sound's length and would fault on the audio thread.
    if (wave.data == nullptr || wave.frameCount == 0) {
      UnloadWave(wave);
      msg::err("failed to decode sfx '{}': {}", stem, "Wave data is null. Check provided buffer data");
      continue;
    }
    Sound sound = LoadSoundFromWave(wave);
    UnloadWave(wave);
    if (sound.stream.buffer == nullptr) {
      msg::err("failed to create sfx '{}': {}", stem, "failed to load sound from wave");
      continue;
    }
    auto [it, inserted] = lib.sounds_.try_emplace(stem, sound);
    if (!inserted) {
      UnloadSound(it->second);
      it->second = sound;
    }
  }
  lib.manifest_ = fs.sfx_manifest();
  return lib;
}

SfxLibrary::SfxLibrary(SfxLibrary&& other) noexcept
    : sounds_(std::move(other.sounds_)), manifest_(std::move(other.manifest_)), volume_(other.volume_) {
  other.sounds_.clear();
}

SfxLibrary& SfxLibrary::operator=(SfxLibrary&& other) noexcept {
  if (this != &other) {
    unload_all();
    sounds_ = std::move(other.sounds_);
    other.sounds_.clear();
    manifest_ = std::move(other.manifest_);
    volume_ = other.volume_;
  }
  return *this;
}

SfxLibrary::~SfxLibrary() { unload_all(); }

void SfxLibrary::unload_all() {
  if (sound::device_ready())
    for (auto& [name, sound] : sounds_) UnloadSound(sound);
  sounds_.clear();
}

void SfxLibrary::play(std::string_view name) {
  auto it = sounds_.find(name);
  if (it != sounds_.end()) PlaySound(it->second);
}

void SfxLibrary::set_volume(float v) {
  volume_ = sound::clamp_volume(v);
  for (auto& [name, sound] : sounds_) SetSoundVolume(sound, volume_);
}

bool SfxLibrary::reload_if_changed(const sound::AudioDevice& device, const vfs::VirtualFs& fs) {
  if (fs.sfx_manifest() == manifest_) return false;
  float keep = volume_;
  *this = load(device, fs);
  set_volume(keep);
  return true;
}

bool SfxLibrary::contains(std::string_view name) const { return sounds_.find(name) != sounds_.end(); }

std::vector<std::string> SfxLibrary::names() const { return sound::keys_of(sounds_); }

const Sound* SfxLibrary::find(std::string_view name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() ? nullptr : &it->second;
}

}  // namespace sfx
