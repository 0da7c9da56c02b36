// The files the tests ship with them, under tests/fixtures.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace testing_support {

inline std::filesystem::path fixture_path(std::string_view rel) { return std::filesystem::path(POMKI_FIXTURES) / rel; }

inline std::string read_fixture(std::string_view rel) { return read_file(fixture_path(rel)); }

}  // namespace testing_support
