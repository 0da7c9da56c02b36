/*
 * Decodes a project's WAV files into sounds held by name and plays each on up to eight voices.
 * play() picks a voice, gives it a new handle and start count and passes it to raylib; later calls
 * find it by that handle or walk all voices. Loops are restarted by update(), not by raylib, so
 * one falls silent at its end unless update() keeps being called.
 */
#include "audio/sfx.hpp"

#include <algorithm>
#include <cmath>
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
    sound::OwnedSound sound(LoadSoundFromWave(wave));
    // The sound has its own copy of the samples, so the wave can go before the sound is checked.
    UnloadWave(wave);
    if (!sound) {
      msg::err("failed to create sfx '{}': {}", stem, "failed to load sound from wave");
      continue;
    }
    // emplace() leaves an existing entry alone, so erasing first lets the last of two equal stems
    // win.
    lib.sounds_.erase(stem);
    lib.sounds_.emplace(stem, Entry(std::move(sound)));
  }
  // Taken whole even when some stems failed, so a broken file is not decoded again until the
  // manifest changes.
  lib.manifest_ = fs.sfx_manifest();
  return lib;
}

PlayOptions clamped(PlayOptions o) {
  o.volume = sound::clamp_volume(o.volume);
  // std::clamp hands NaN back unchanged, so it is caught first. A pitch of 20 becomes 8, a pan of
  // -3 becomes -1.
  o.pitch = std::isnan(o.pitch) ? 1.0f : std::clamp(o.pitch, kMinPitch, kMaxPitch);
  o.pan = std::isnan(o.pan) ? 0.0f : std::clamp(o.pan, -1.0f, 1.0f);
  return o;
}

// A held voice still counts: it goes on when the library resumes.
bool SfxLibrary::active(const Voice& v) const {
  return v.handle != 0 && (v.options.loop || v.held || IsSoundPlaying(v.sound));
}

// Tries an idle voice, then a new one while there are fewer than eight (the sound itself, then up
// to seven aliases), and last the voice with the lowest start count. The reference points into
// e.voices, so a later call that adds a voice may invalidate it.
SfxLibrary::Voice& SfxLibrary::free_voice(Entry& e) {
  for (Voice& v : e.voices)
    if (!active(v)) return v;
  if (e.voices.size() < kVoicesPerSound) {
    Sound s = e.sound.get();
    if (!e.voices.empty()) {
      sound::OwnedSoundAlias alias(LoadSoundAlias(e.sound.get()));
      // Without a fresh voice the sound still plays, cutting its oldest.
      if (alias) {
        s = alias.get();
        e.aliases.push_back(std::move(alias));
      } else {
        s = Sound{};
      }
    }
    if (s.stream.buffer != nullptr) {
      Voice fresh;
      fresh.sound = s;
      return e.voices.emplace_back(fresh);
    }
  }
  return *std::min_element(e.voices.begin(), e.voices.end(),
                           [](const Voice& a, const Voice& b) { return a.started < b.started; });
}

void SfxLibrary::apply(const Voice& v) const {
  SetSoundVolume(v.sound, v.options.volume * volume_);
  SetSoundPitch(v.sound, v.options.pitch);
  SetSoundPan(v.sound, v.options.pan);
}

std::optional<Handle> SfxLibrary::play(std::string_view name, PlayOptions options) {
  auto it = sounds_.find(name);
  if (it == sounds_.end()) return std::nullopt;
  Voice& v = free_voice(it->second);
  // This may be the oldest voice, still sounding or held, so it is silenced and its hold dropped
  // before it is given new options.
  StopSound(v.sound);
  v.held = false;
  v.options = clamped(options);
  v.handle = next_handle_++;
  v.started = ++clock_;
  apply(v);
  PlaySound(v.sound);
  return v.handle;
}

const SfxLibrary::Voice* SfxLibrary::find_voice(Handle handle, const std::string** name) const {
  // Stopped voices carry handle 0, so without this check 0 would match the first of them.
  if (handle == 0) return nullptr;
  for (const auto& [stem, e] : sounds_)
    for (const Voice& v : e.voices)
      if (v.handle == handle) {
        if (name) *name = &stem;
        return &v;
      }
  return nullptr;
}

void SfxLibrary::stop(Handle handle) {
  if (Voice* v = const_cast<Voice*>(find_voice(handle))) {
    StopSound(v->sound);
    v->handle = 0;
    v->held = false;
  }
}

void SfxLibrary::stop_all() {
  for (auto& [stem, e] : sounds_)
    for (Voice& v : e.voices) {
      StopSound(v.sound);
      v.handle = 0;
      v.held = false;
    }
}

bool SfxLibrary::playing(Handle handle) const {
  const Voice* v = find_voice(handle);
  return v && active(*v);
}

// A held loop is not sounding either; skipping it keeps a pause from being undone at the next
// update.
void SfxLibrary::update() {
  for (auto& [stem, e] : sounds_)
    for (Voice& v : e.voices)
      if (v.handle != 0 && v.options.loop && !v.held && !IsSoundPlaying(v.sound)) PlaySound(v.sound);
}

// A loop caught between its end and its restart is held too; once resume() clears the flag,
// update() starts it again. One-shots that have ended are left out.
void SfxLibrary::pause() {
  for (auto& [stem, e] : sounds_)
    for (Voice& v : e.voices)
      if (v.handle != 0 && (v.options.loop || IsSoundPlaying(v.sound))) {
        PauseSound(v.sound);
        v.held = true;
      }
}

void SfxLibrary::resume() {
  for (auto& [stem, e] : sounds_)
    for (Voice& v : e.voices)
      if (v.held) {
        ResumeSound(v.sound);
        v.held = false;
      }
}

std::optional<VoiceState> SfxLibrary::voice(Handle handle) const {
  const std::string* name = nullptr;
  const Voice* v = find_voice(handle, &name);
  if (!v) return std::nullopt;
  return VoiceState{*name, v->options, v->options.volume * volume_, active(*v), IsSoundPlaying(v->sound)};
}

std::size_t SfxLibrary::voices_playing(std::string_view name) const {
  auto it = sounds_.find(name);
  if (it == sounds_.end()) return 0;
  return static_cast<std::size_t>(
      std::count_if(it->second.voices.begin(), it->second.voices.end(), [this](const Voice& v) { return active(v); }));
}

void SfxLibrary::set_volume(float v) {
  volume_ = sound::clamp_volume(v);
  for (auto& [name, e] : sounds_) {
    // The first voice shares this sound, so its own gain has to be set afterwards: 0.5 under a
    // library volume of 0.4 gives 0.2.
    SetSoundVolume(e.sound.get(), volume_);
    for (const Voice& voice : e.voices) SetSoundVolume(voice.sound, voice.options.volume * volume_);
  }
}

bool SfxLibrary::reload_if_changed(const sound::AudioDevice& device, const vfs::VirtualFs& fs) {
  if (fs.sfx_manifest() == manifest_) return false;
  float keep = volume_;
  // load() returns a library that counts from 1 again; without the saved number an old handle 5
  // could name a new voice.
  const Handle next = next_handle_;
  // The old voices stop with their sounds; their handles name nothing from now on.
  *this = load(device, fs);
  next_handle_ = next;
  set_volume(keep);
  return true;
}

bool SfxLibrary::contains(std::string_view name) const { return sounds_.find(name) != sounds_.end(); }

std::vector<std::string> SfxLibrary::names() const { return sound::keys_of(sounds_); }

const Sound* SfxLibrary::find(std::string_view name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() ? nullptr : &it->second.sound.get();
}

}  // namespace sfx
