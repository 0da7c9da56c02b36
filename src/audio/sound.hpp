// The audio device and what the sound and music libraries share.
#pragma once

#include <raylib.h>

#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/owned.hpp"

namespace sound {

// The process's one raylib audio device, open for this object's life.
// Libraries take it as proof that the device is up before they load; drop
// them before the device.
class AudioDevice {
 public:
  // Opens the default playback device; the error describes why it could not.
  static Result<AudioDevice> open();

  AudioDevice(AudioDevice&& other) noexcept;
  AudioDevice& operator=(AudioDevice&& other) noexcept;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  ~AudioDevice();

 private:
  AudioDevice() = default;
  void close();
  bool owned_ = false;
};

// Whether raylib can take objects back now. Once the device is closed its
// lock is gone, so libraries dropped later leave their objects to the
// ending process instead.
bool device_ready();

// Owned sounds and music streams. A value released after the device has
// closed is left to the ending process (see device_ready).
struct ReleaseSound {
  void operator()(Sound& s) const {
    if (device_ready()) UnloadSound(s);
  }
  static bool holds(const Sound& s) { return s.stream.buffer != nullptr; }
};
struct ReleaseMusic {
  void operator()(Music& m) const {
    if (device_ready()) UnloadMusicStream(m);
  }
  static bool holds(const Music& m) { return m.ctxData != nullptr || m.stream.buffer != nullptr; }
};
// A voice sharing another sound's samples: released before that sound.
struct ReleaseSoundAlias {
  void operator()(Sound& s) const {
    if (device_ready()) UnloadSoundAlias(s);
  }
  static bool holds(const Sound& s) { return s.stream.buffer != nullptr; }
};
using OwnedSound = owned::Handle<Sound, ReleaseSound>;
using OwnedSoundAlias = owned::Handle<Sound, ReleaseSoundAlias>;
using OwnedMusic = owned::Handle<Music, ReleaseMusic>;

// Volumes live in 0..1. NaN counts as silence, so no stream is ever handed a
// value the mixer cannot use.
float clamp_volume(float v);

// The names a library holds, in its map's order.
template <class Map>
std::vector<std::string> keys_of(const Map& map) {
  std::vector<std::string> out;
  out.reserve(map.size());
  for (const auto& entry : map) out.push_back(entry.first);
  return out;
}

}  // namespace sound
