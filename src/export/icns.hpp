// Apple icon family (.icns) files: the "icns" header and one element per
// image, each a four-character type and its data, lengths big-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace icns {

struct Element {
  std::string type;  // four ASCII characters, e.g. "ic08"
  std::string data;  // for the PNG types: an encoded PNG image
};

// The PNG-holding type for a square image of `pixels` a side: ic08 (256),
// ic09 (512), ic10 (1024); none for other sizes.
std::optional<std::string_view> png_type_for_size(int pixels);

class Family {
 public:
  // Appends one element; fails on a type that is not four ASCII characters,
  // a type already present, or data too long for the format.
  Status add_icon(std::string_view type, std::string data);
  // The file: "icns", the total length, then the elements in the order added.
  std::string to_bytes() const;
  const std::vector<Element>& elements() const { return elements_; }

 private:
  std::vector<Element> elements_;
};

// The elements of a file, in file order; fails on a bad header or a length
// that runs past the end.
Result<std::vector<Element>> parse(std::string_view bytes);

}  // namespace icns
