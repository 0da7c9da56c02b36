// Bundle serialisation and parsing of about 64 MiB in many entries, next to a
// plain memcpy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "project/bundle.hpp"

namespace {

// 4096 entries from 1 KiB to 31 KiB, about 64 MiB of data in all.
const bundle::Bundle& sample() {
  static const bundle::Bundle b = [] {
    bundle::Bundle out;
    std::mt19937 rng(1);
    for (int i = 0; i < 4096; ++i) {
      std::string data((1 + i % 31) * 1024, '\0');
      for (char& c : data) c = static_cast<char>(rng());
      out.insert("assets/dir" + std::to_string(i % 64) + "/file" + std::to_string(i) + ".bin", std::move(data));
    }
    return out;
  }();
  return b;
}

const std::string& sample_bytes() {
  static const std::string s = sample().to_bytes();
  return s;
}

void BM_Serialize(benchmark::State& state) {
  sample_bytes();  // build the sample outside the timed loop
  for (auto _ : state) {
    std::string out;
    benchmark::DoNotOptimize(sample().serialize(out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample_bytes().size()));
}

void BM_Parse(benchmark::State& state) {
  for (auto _ : state) {
    auto b = bundle::Bundle::deserialize(sample_bytes());
    if (!b) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample_bytes().size()));
}

// The floor: copying the same bytes once into a fresh buffer, as both of the above must.
void BM_MemcpyFreshBuffer(benchmark::State& state) {
  const std::string& src = sample_bytes();
  for (auto _ : state) {
    std::unique_ptr<char[]> dst(new char[src.size()]);
    std::memcpy(dst.get(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void BM_MemcpyWarmBuffer(benchmark::State& state) {
  const std::string& src = sample_bytes();
  std::string dst(src.size(), '\0');
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void BM_WriteAndLoadFile(benchmark::State& state) {
  sample_bytes();
  const auto path = std::filesystem::temp_directory_path() / "pomki-bundle-bench.pomki";
  for (auto _ : state) {
    if (!sample().write_to_path(path)) state.SkipWithError("write failed");
    auto b = bundle::Bundle::load_from_path(path);
    if (!b) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(b);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample_bytes().size()));
}

BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWarmBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
