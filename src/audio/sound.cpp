/*
 * Opens and closes raylib's single audio device through a movable owner, and bounds volumes. The
 * owned_ flag marks the object that must close the device: open() sets it once raylib reports the
 * device ready, and a move passes it on, so destroying a moved-from object closes nothing.
 */
#include "audio/sound.hpp"

#include <raylib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/library_log.hpp"

namespace sound {

bool device_ready() { return IsAudioDeviceReady(); }

Result<AudioDevice> AudioDevice::open() {
  // raylib keeps a single device; a second owner would close it under the first.
  if (IsAudioDeviceReady()) return Error::message("the audio device is already open");
  library_log::Capture capture;  // raylib's reasons go into the one message
  InitAudioDevice();
  if (!IsAudioDeviceReady()) {
    const std::string why = capture.joined();
    return Error::message(why.empty() ? "no audio playback device could be started"
                                      : "no audio playback device could be started (" + why + ")");
  }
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
  // NaN would pass through std::clamp unchanged, so it is turned into silence first; 1.5 becomes 1
  // and -0.2 becomes 0.
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace sound
