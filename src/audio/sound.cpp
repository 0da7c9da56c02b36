#include "audio/sound.hpp"

#include <raylib.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sound {

bool device_ready() { return IsAudioDeviceReady(); }

Result<AudioDevice> AudioDevice::open() {
  // raylib keeps a single device; a second owner would close it under the first.
  if (IsAudioDeviceReady()) return Error::message("the audio device is already open");
  InitAudioDevice();
  if (!IsAudioDeviceReady()) return Error::message("no audio playback device could be started");
  AudioDevice device;
  device.owned_ = true;
  return device;
}

AudioDevice::AudioDevice(AudioDevice&& other) noexcept : owned_(std::exchange(other.owned_, false)) {}

AudioDevice& AudioDevice::operator=(AudioDevice&& other) noexcept {
  if (this != &other) {
    if (owned_) close();
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

AudioDevice::~AudioDevice() {
  if (owned_) close();
}

void AudioDevice::close() {
  CloseAudioDevice();
  owned_ = false;
}

float clamp_volume(float v) {
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace sound
