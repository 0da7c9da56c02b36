// Costs of the sound libraries: loading, the per-frame reload check with
// nothing changed, and the per-frame music feed. Runs on ALSA's null device
// unless ALSA_CONFIG_PATH is already set.
#include <benchmark/benchmark.h>
#include <raylib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "audio/music.hpp"
#include "audio/sfx.hpp"
#include "audio/sound.hpp"
#include "support/memory_fs.hpp"

namespace {

// Builds a mono 16-bit PCM WAV at 22,050 Hz: 0.2 seconds gives 4,410 frames and, at two bytes
// each, 8,820 bytes of samples.
std::string tone_wav(double seconds) {
  const std::uint32_t rate = 22050, frames = static_cast<std::uint32_t>(rate * seconds), data = frames * 2;
  std::string out;
  // Writes the low n bytes of v, lowest first, as WAV fields are little-endian.
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; i++) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out += "RIFF";
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
  // header, then the samples.
  put(36 + data, 4);
  out += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  out += "data";
  put(data, 4);
  for (std::uint32_t i = 0; i < frames; i++) put(static_cast<std::uint16_t>((i * 440 * 65536 / rate) & 0x3FFF), 2);
  return out;
}

// A project of `count` sounds and one two-second track, in memory.
testing_support::MemoryFs bench_fs(int count) {
  testing_support::MemoryFs fs;
  const std::string sound = tone_wav(0.2);
  for (int i = 0; i < count; i++) fs.files["sfx/s" + std::to_string(i) + ".wav"] = sound;
  fs.files["music/theme.wav"] = tone_wav(2.0);
  return fs;
}

sound::AudioDevice& device() {
  static sound::AudioDevice d = [] {
    // The variable has to be set before open() below, because ALSA picks its configuration when
    // the device is opened; a value already in the environment wins.
    if (!std::getenv("ALSA_CONFIG_PATH")) {
      auto path = std::filesystem::temp_directory_path() / "pomki-bench-alsa-null.conf";
      std::ofstream(path) << "pcm.!default { type null }\n";
      setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }
    SetTraceLogLevel(LOG_ERROR);
    auto r = sound::AudioDevice::open();
    if (!r) {
      fprintf(stderr, "audio init failed: %s\n", r.error().display().c_str());
      std::exit(1);
    }
    return std::move(r).value();
  }();
  return d;
}

void BM_SfxLoad(benchmark::State& state) {
  testing_support::MemoryFs fs = bench_fs(static_cast<int>(state.range(0)));
  // The temporary library is destroyed within the iteration, so the time covers unloading the
  // sounds as well as loading them.
  for (auto _ : state) benchmark::DoNotOptimize(sfx::SfxLibrary::load(device(), fs).size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SfxLoad)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_SfxReloadCheckUnchanged(benchmark::State& state) {
  testing_support::MemoryFs fs = bench_fs(static_cast<int>(state.range(0)));
  sfx::SfxLibrary lib = sfx::SfxLibrary::load(device(), fs);
  // Nothing touches fs after the load above, so the loop measures the check alone.
  for (auto _ : state) benchmark::DoNotOptimize(lib.reload_if_changed(device(), fs));
}
BENCHMARK(BM_SfxReloadCheckUnchanged)->Arg(8)->Arg(64);

void BM_MusicLoad(benchmark::State& state) {
  testing_support::MemoryFs fs = bench_fs(0);
  for (auto _ : state) benchmark::DoNotOptimize(music::MusicLibrary::load(device(), fs).size());
}
BENCHMARK(BM_MusicLoad)->Unit(benchmark::kMicrosecond);

void BM_MusicUpdatePlaying(benchmark::State& state) {
  testing_support::MemoryFs fs = bench_fs(0);
  music::MusicLibrary lib = music::MusicLibrary::load(device(), fs);
  // Looping keeps the two-second track from ending in a longer run, which would leave update()
  // without a playing stream to feed.
  lib.start("theme", true);
  for (auto _ : state) lib.update();
}
BENCHMARK(BM_MusicUpdatePlaying);

}  // namespace

BENCHMARK_MAIN();
