/*
 * Mirrors files of the data folder into the browser's localStorage, one entry per file, and writes
 * them back on restore. keep and forget turn a file into its key through key_of; restore goes the
 * other way, from each stored key to a file, and passes over entries that file_for refuses.
 * Storage calls sit in try blocks because the browser may throw on them, and the C++ side sees
 * plain return codes instead.
 */
#include "platform/web_storage.hpp"

#include <emscripten.h>

#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "base/msg.hpp"
#include "platform/storage_keys.hpp"
#include "platform/user_dirs.hpp"

namespace fs = std::filesystem;

namespace {

// Values are byte strings: one UTF-16 unit per byte, so any file round-trips.
EM_JS(int, pomki_ls_set, (const char* key, const char* data, int size), {
  try {
    var s = "";
    // apply passes every byte as an argument, and engines limit how many a call may have, hence
    // the pieces: 10000 bytes go as 0 to 8192 and 8192 to 10000.
    for (var i = 0; i < size; i += 8192) {
      s += String.fromCharCode.apply(null, HEAPU8.subarray(data + i, data + Math.min(size, i + 8192)));
    }
    localStorage.setItem(UTF8ToString(key), s);
    return 1;
  } catch (e) {
    // setItem throws when the quota is exceeded, for example; keep turns the 0 into an error.
    return 0;
  }
});

EM_JS(void, pomki_ls_remove, (const char* key), {
  try { localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});

EM_JS(int, pomki_ls_count, (), {
  try { return localStorage.length; } catch (e) { return 0; }
});

// The key at `index` as UTF-8 into `out` (`cap` bytes with the terminator);
// answers the bytes it needs, without the terminator, or -1 when there is none.
EM_JS(int, pomki_ls_key, (int index, char* out, int cap), {
  var k = null;
  try { k = localStorage.key(index); } catch (e) {}
  if (k === null) return -1;
  var n = lengthBytesUTF8(k);
  if (cap > n) stringToUTF8(k, out, cap);
  return n;
});

// The value under `key` as bytes into `out`; answers its length or -1.
EM_JS(int, pomki_ls_get, (const char* key, char* out, int cap), {
  var v = null;
  try { v = localStorage.getItem(UTF8ToString(key)); } catch (e) {}
  if (v === null) return -1;
  if (cap >= v.length) {
    for (var i = 0; i < v.length; ++i) HEAPU8[out + i] = v.charCodeAt(i) & 255;
  }
  return v.length;
});

std::optional<std::string> key_at(int index) {
  // A capacity of 0 only measures. The second call gets one byte more for the terminator, which
  // resize then cuts off.
  const int n = pomki_ls_key(index, nullptr, 0);
  if (n < 0) return std::nullopt;
  std::string key(static_cast<size_t>(n) + 1, '\0');
  pomki_ls_key(index, key.data(), n + 1);
  key.resize(static_cast<size_t>(n));
  return key;
}

std::optional<std::string> value_of(const std::string& key) {
  // Values carry no terminator, so n bytes suffice. An empty value measures 0 and comes back as an
  // empty string, while a missing one is none.
  const int n = pomki_ls_get(key.c_str(), nullptr, 0);
  if (n < 0) return std::nullopt;
  std::string value(static_cast<size_t>(n), '\0');
  pomki_ls_get(key.c_str(), value.data(), n);
  return value;
}

std::optional<std::string> key_of(const fs::path& file) {
  auto root = user_dirs::data_root();
  if (!root) return std::nullopt;
  return storage_keys::key_for(*root, file);
}

}  // namespace

namespace web_storage {

void restore() {
  auto root = user_dirs::data_root();
  if (!root) return;
  const int count = pomki_ls_count();
  // The loop does not change the storage, so the indices stay valid against the count taken before
  // it.
  for (int i = 0; i < count; ++i) {
    auto key = key_at(i);
    if (!key) continue;
    auto file = storage_keys::file_for(*root, *key);
    if (!file) continue;
    auto value = value_of(*key);
    if (!value) continue;
    std::error_code ec;
    // The error code is not examined: if the folder is missing, opening the file fails and the
    // stream check below warns. The loop then goes on with the next entry.
    fs::create_directories(file->parent_path(), ec);
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    out.write(value->data(), static_cast<std::streamsize>(value->size()));
    if (!out) msg::warn("restoring {} from local storage failed", *key);
  }
}

Status keep(const fs::path& file, std::string_view bytes) {
  auto key = key_of(file);
  // With no data folder known, or a file outside it, nothing is stored and the result is still
  // success.
  if (!key) return {};
  if (!pomki_ls_set(key->c_str(), bytes.data(), static_cast<int>(bytes.size())))
    return Error::message("storing " + file.filename().string() + " in the browser's local storage failed");
  return {};
}

void forget(const fs::path& file) {
  if (auto key = key_of(file)) pomki_ls_remove(key->c_str());
}

}  // namespace web_storage
