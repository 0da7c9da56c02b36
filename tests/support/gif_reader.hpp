// GIF files as other programs read them: the block structure from a Python
// reader beside this file, the pixels from ImageMagick.
#pragma once

#include <raylib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace testing_support {

inline std::filesystem::path gif_blocks_script() {
  return std::filesystem::path(POMKI_FIXTURES).parent_path() / "support" / "gif_blocks.py";
}

// The structure gif_blocks.py prints, or a JSON null when it finds the file
// malformed (its reason then goes to the test's log).
inline nlohmann::json gif_blocks(const std::filesystem::path& gif) {
  ProcessResult r = run_process({"/usr/bin/python3", gif_blocks_script().string(), gif.string()});
  if (r.status != 0) {
    ADD_FAILURE() << gif << ": " << r.err;
    return nullptr;
  }
  return nlohmann::json::parse(r.out);
}

// How long the file plays: the sum of its frames' delays, in hundredths of a second.
inline int played_centiseconds(const nlohmann::json& blocks) {
  int cs = 0;
  for (const auto& f : blocks["frames"]) cs += f["control"]["delay"].get<int>();
  return cs;
}

// Pixels of one image decoded by ImageMagick (a GIF frame or a PNG), top row
// first; empty when it cannot read it.
struct Pixels {
  int width = 0, height = 0;
  std::vector<Color> data;
  Color at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
};

inline Pixels decode_image(const std::filesystem::path& file, int frame = 0) {
  const std::string frame_ref = file.string() + "[" + std::to_string(frame) + "]";
  ProcessResult size = run_process({"/usr/bin/identify", "-format", "%w %h", frame_ref});
  Pixels p;
  if (size.status != 0 || std::sscanf(size.out.c_str(), "%d %d", &p.width, &p.height) != 2) return {};
  ProcessResult raw = run_process({"/usr/bin/convert", frame_ref, "-depth", "8", "rgba:-"});
  if (raw.status != 0 || raw.out.size() != static_cast<std::size_t>(p.width) * p.height * 4) return {};
  for (std::size_t i = 0; i < raw.out.size(); i += 4) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(raw.out[i + k]); };
    p.data.push_back(Color{b(0), b(1), b(2), b(3)});
  }
  return p;
}

// How many images ImageMagick finds in the file.
inline int image_count(const std::filesystem::path& file) {
  ProcessResult r = run_process({"/usr/bin/identify", "-format", "%n\n", file.string()});
  if (r.status != 0) return -1;
  return std::stoi(r.out);
}

}  // namespace testing_support
