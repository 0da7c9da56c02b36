#include "debugger/active_lines.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace active_lines {

namespace {

// Lua 5.4's binary chunk, as lua_dump writes it (ldump.c): a header, the
// main function's upvalue count, then each function with its nested ones.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : s_(bytes) {}
  bool ok() const { return ok_; }

  std::uint8_t byte() {
    if (pos_ >= s_.size()) return fail(), 0;
    return static_cast<std::uint8_t>(s_[pos_++]);
  }
  void skip(std::size_t n) {
    if (n > s_.size() - pos_) return fail();
    pos_ += n;
  }
  std::string_view take(std::size_t n) {
    if (n > s_.size() - pos_) return fail(), std::string_view{};
    const auto v = s_.substr(pos_, n);
    pos_ += n;
    return v;
  }
  // Sizes and ints: 7 bits a byte, most significant first, the last byte marked by 0x80.
  std::size_t size() {
    std::size_t x = 0;
    for (int i = 0; i < 10 && ok_; ++i) {
      const std::uint8_t b = byte();
      x = (x << 7) | (b & 0x7f);
      if (b & 0x80) return x;
    }
    return fail(), 0;
  }
  int integer() {
    const std::size_t x = size();
    if (x > static_cast<std::size_t>(INT32_MAX)) return fail(), 0;
    return static_cast<int>(x);
  }
  void string() {
    const std::size_t n = size();
    if (n > 0) skip(n - 1);
  }
  void fail() { ok_ = false; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

constexpr int kAbsLineInfo = -0x80;  // a lineinfo entry whose line is in abslineinfo
constexpr int kMaxDepth = 200;       // Lua nests functions no deeper than its C stack allows

// Constant tags of the dump (lobject.h's variants).
constexpr std::uint8_t kNil = 0, kFalse = 1, kTrue = 17, kInt = 3, kFloat = 19, kShortString = 4, kLongString = 20;

void read_function(Reader& r, std::set<int>& lines, int depth) {
  if (depth > kMaxDepth) return r.fail();
  r.string();  // source
  const int linedefined = r.integer();
  r.integer();  // lastlinedefined
  r.byte();     // numparams
  const bool vararg = r.byte() != 0;
  r.byte();  // maxstacksize
  const std::size_t code = r.size();
  r.skip(code * 4);
  const std::size_t constants = r.size();
  for (std::size_t i = 0; i < constants && r.ok(); ++i) {
    switch (r.byte()) {
      case kNil: case kFalse: case kTrue: break;
      case kInt: case kFloat: r.skip(8); break;
      case kShortString: case kLongString: r.string(); break;
      default: return r.fail();
    }
  }
  const std::size_t upvalues = r.size();
  r.skip(upvalues * 3);
  const std::size_t protos = r.size();
  for (std::size_t i = 0; i < protos && r.ok(); ++i) read_function(r, lines, depth + 1);
  const std::size_t n = r.size();
  const std::string_view deltas = r.take(n);
  const std::size_t nabs = r.size();
  std::vector<std::pair<int, int>> abs;  // pc, line
  for (std::size_t i = 0; i < nabs && r.ok(); ++i) {
    const int pc = r.integer();
    abs.emplace_back(pc, r.integer());
  }
  const std::size_t locals = r.size();
  for (std::size_t i = 0; i < locals && r.ok(); ++i) {
    r.string();
    r.integer();
    r.integer();
  }
  const std::size_t upnames = r.size();
  for (std::size_t i = 0; i < upnames && r.ok(); ++i) r.string();
  if (!r.ok()) return;

  // As Lua's collectvalidlines: each instruction's line, except a vararg
  // function's first (its VARARGPREP), which only moves the line on.
  int line = linedefined;
  std::size_t next_abs = 0;
  for (std::size_t pc = 0; pc < deltas.size(); ++pc) {
    const int delta = static_cast<signed char>(deltas[pc]);
    if (delta != kAbsLineInfo) {
      line += delta;
    } else {
      while (next_abs < abs.size() && abs[next_abs].first < static_cast<int>(pc)) ++next_abs;
      if (next_abs == abs.size() || abs[next_abs].first != static_cast<int>(pc)) return r.fail();
      line = abs[next_abs].second;
    }
    if (pc > 0 || !vararg) lines.insert(line);
  }
}

int write_dump(lua_State*, const void* p, size_t n, void* ud) {
  static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
  return 0;
}

}  // namespace

std::optional<std::set<int>> of_dump(std::string_view dump) {
  Reader r(dump);
  // Signature, version 5.4, official format, the conversion-check bytes.
  static constexpr char kHeader[] = "\x1bLua\x54\x00\x19\x93\r\n\x1a\n";
  if (r.take(sizeof kHeader - 1) != std::string_view(kHeader, sizeof kHeader - 1)) return std::nullopt;
  // The sizes of an instruction, an integer and a float, then a sample of each.
  if (r.byte() != 4 || r.byte() != sizeof(lua_Integer) || r.byte() != sizeof(lua_Number)) return std::nullopt;
  const std::string_view int_sample = r.take(sizeof(lua_Integer));
  const std::string_view num_sample = r.take(sizeof(lua_Number));
  const lua_Integer want_int = 0x5678;
  const lua_Number want_num = 370.5;
  if (!r.ok() || std::memcmp(int_sample.data(), &want_int, sizeof want_int) != 0 ||
      std::memcmp(num_sample.data(), &want_num, sizeof want_num) != 0)
    return std::nullopt;
  r.byte();  // the main closure's upvalue count
  std::set<int> lines;
  read_function(r, lines, 0);
  if (!r.ok()) return std::nullopt;
  return lines;
}

std::optional<std::set<int>> of_function(lua_State* L) {
  if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1)) return std::nullopt;
  std::string dump;
  if (lua_dump(L, write_dump, &dump, 0) != 0) return std::nullopt;
  return of_dump(dump);
}

std::string path_of_source(std::string_view source) {
  if (!source.empty() && (source[0] == '@' || source[0] == '=')) source.remove_prefix(1);
  // A chunk loaded from a string is named by its text, which is no path.
  if (source.empty() || source.find('\n') != std::string_view::npos || source.size() >= 4096) return {};
  return std::filesystem::absolute(std::filesystem::path(source)).lexically_normal().string();
}

std::string LoadedLines::record(lua_State* L, const std::string& chunk_name) {
  if (chunk_name.empty() || chunk_name[0] == '=') return {};  // the engine's own chunks
  std::string path = path_of_source(chunk_name);
  if (path.empty()) return {};
  auto lines = of_function(L);
  if (!lines) return {};
  lines_[path] = std::move(*lines);
  return path;
}

const std::set<int>* LoadedLines::find(const std::string& path) const {
  const auto it = lines_.find(path);
  return it == lines_.end() ? nullptr : &it->second;
}

}  // namespace active_lines
