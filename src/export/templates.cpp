/*
 * Obtains the prebuilt runtime of one target and keeps it in a cache ordered by version, then
 * target. ensure_cached reuses a folder that locate accepts; otherwise it downloads the archive,
 * compares it with the SHA-256 file published beside it, unpacks it in a work folder and renames
 * the result into place. Runtime files are found by name at whatever depth they lie, so the
 * archive's inner folders do not matter. Listing and clearing work on that same cache tree.
 */
#include "export/templates.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/files.hpp"
#include "base/msg.hpp"
#include "base/sha256.hpp"
#include "base/temp_dir.hpp"
#include "base/utf8.hpp"
#include "export/progress.hpp"
#include "export/work_area.hpp"
#include "platform/user_dirs.hpp"

namespace fs = std::filesystem;

namespace templates {

namespace {

// info() uses the Target value as the index, so the rows must keep the order of that enumeration,
// and a new target needs its row at the matching position.
constexpr TargetInfo kInfo[] = {
    {"linux", "linux", "linux-x86_64", "tar.gz"},
    {"macos", "macos", "macos-aarch64", "tar.gz"},
    {"windows", "windows", "windows-x86_64", "zip"},
    {"web", "web", "wasm", "tar.gz"},
};

constexpr size_t kHashChunk = 65536;

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// The body of `url` as a text of at most kSidecarCap bytes.
Result<std::string> fetch_sidecar(const std::string& url, const http::Options& options) {
  // A copy, so that the small checksum download draws no progress line while the other options
  // stay in force.
  http::Options quiet = options;
  quiet.progress = nullptr;
  return http::get_text(url, kSidecarCap, quiet, [&](const http::Failure& failure) {
    return Error::message(fmt::format("downloading {}: {}", url, failure.text));
  });
}

// Hashes the file as read back from disk, so the comparison covers what was stored and not just
// what arrived. Reading in chunks keeps memory use the same for an archive of whatever size.
Result<std::string> file_digest(const fs::path& path) {
  std::error_code ec;
  const files::Fd f = files::Fd::open(path, O_RDONLY, 0, ec);
  if (!f) return Error::message(fmt::format("opening {} for verify: {}", path.string(), ec.message()));
  sha256::Hasher hasher;
  std::string chunk(kHashChunk, '\0');
  // A count of zero ends the loop at the end of the file and after a failed read alike; `ec` tells
  // them apart afterwards.
  while (const size_t n = files::read_some(f.get(), chunk.data(), chunk.size(), ec))
    hasher.update(std::string_view(chunk.data(), n));
  if (ec) return Error::message(fmt::format("reading {} for verify: {}", path.string(), ec.message()));
  return sha256::hex(hasher.finish());
}

Status remove_tree(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) return Error::message(fmt::format("clearing stale cache {}: {}", dir.string(), ec.message()));
  return {};
}

}  // namespace

const TargetInfo& info(Target target) { return kInfo[static_cast<size_t>(target)]; }

Result<fs::path> cache_dir() {
  auto root = user_dirs::cache_root();
  if (!root) return Error::message("could not resolve OS cache directory");
  return user_dirs::app_cache_dir(user_dirs::kThisSystem, *root);
}

std::string template_base() {
  // A value that is not valid UTF-8 is passed over without a message, as if the variable were
  // unset.
  if (const char* value = std::getenv(kBaseVariable); value && utf8::valid(value)) return value;
  return std::string(kDefaultBase);
}

std::string archive_name(std::string_view version, Target target) {
  return fmt::format("pomki-{}-{}.{}", version, info(target).platform, info(target).extension);
}

std::string template_url(std::string_view base, std::string_view version, Target target) {
  while (base.ends_with('/')) base.remove_suffix(1);
  // The folder has a "v" before the version, the archive name does not. Trailing slashes are gone
  // by now, so a base written with or without them gives the same URL.
  return fmt::format("{}/v{}/{}", base, version, archive_name(version, target));
}

http::Options download_options() {
  http::Options options;
  options.progress = progress::for_stderr();
  return options;
}

Result<fs::path> ensure_cached(const fs::path& cache_root, std::string_view base, std::string_view version,
                               Target target, bool no_cache, const http::Options& options) {
  const fs::path dir = cache_root / "templates" / fs::path(std::string(version)) / info(target).cache_dir;
  std::error_code ec;
  // Looks at the entry itself, not through a link, so a dangling link counts as present and is
  // removed below.
  const bool present = fs::exists(fs::symlink_status(dir, ec));
  // Existing is not enough: locate must find the runtime files, or the folder is cleared and
  // fetched again.
  if (present && !no_cache && locate(dir, target)) return dir;
  // The old copy has to go because rename cannot replace a folder that has content. It goes before
  // the download, so a failure further down leaves no cached template.
  if (present)
    if (Status s = remove_tree(dir); !s) return s.error();

  // Removed with the download when this step ends, whichever way.
  const temp_dir::TempDir tmp = work_area::create(work_area::system_area(), "download-", ec);
  if (!tmp) return Error::message("creating download tmpdir: " + ec.message());
  const fs::path archive_path = tmp.path() / archive_name(version, target);
  const std::string url = template_url(base, version, target);
  msg::info("downloading {}", url);
  if (Status s = download_with_verify(url, archive_path, options); !s)
    return Error::message(fmt::format("{}. If this version isn't published, pass --template-path or --template-url.",
                                      s.error().display()));
  // Unpacked beside the cache and moved into place whole, so no export, this
  // one killed half-way or another running at the same time, ever finds a
  // half-written template where a complete one belongs.
  const temp_dir::TempDir unpacking = work_area::create(cache_root / "work", "unpack-", ec);
  if (!unpacking) return Error::message("creating unpack dir: " + ec.message());
  // A folder inside the temporary one, so it can be renamed away while `unpacking` still has its
  // own folder to clean up.
  const fs::path unpacked = unpacking.path() / "template";
  if (Status s = extract(archive_path, unpacked); !s) return s.error();
  fs::create_directories(dir.parent_path(), ec);
  // rename cannot cross file systems, so the work folder has to share one with the cache. The
  // parent must exist first; the target folder itself must not be created here.
  if (!ec) fs::rename(unpacked, dir, ec);
  if (ec) {
    // Another export put a complete one there first.
    if (locate(dir, target)) return dir;
    return Error::message(fmt::format("installing template into {}: {}", dir.string(), ec.message()));
  }
  return dir;
}

// Streams the body to `dest`, then checks its digest. On failure whatever was written stays there,
// so the caller has to discard it; ensure_cached does so through its temporary folder.
Status download_with_verify(const std::string& url, const fs::path& dest, const http::Options& options) {
  const std::string dest_text = dest.string();
  files::Fd out;
  // Created when the body begins, so a refused request reports the request.
  auto open_dest = [&]() -> Status {
    // Called for each chunk and once more at the end; this return keeps O_TRUNC from wiping the
    // chunks already written.
    if (out) return {};
    std::error_code ec;
    out = files::Fd::open(dest, O_WRONLY | O_CREAT | O_TRUNC, 0666, ec);
    if (!out) return Error::message(fmt::format("creating {}: {}", dest_text, ec.message()));
    return {};
  };
  auto failure = http::get(
      url, kArchiveCap,
      [&](std::string_view bytes) -> Status {
        if (Status s = open_dest(); !s) return s;
        std::error_code ec;
        if (!files::write_all(out.get(), bytes, ec))
          return Error::message(fmt::format("writing {}: {}", dest_text, ec.message()));
        return {};
      },
      options);
  if (failure) {
    switch (failure->kind) {
      case http::Failure::Kind::Cap:
        return Error::message(fmt::format("response from {} exceeds {}-byte cap", url, kArchiveCap));
      case http::Failure::Kind::Sink: return Error::message(failure->text);
      default: return Error::message(fmt::format("downloading {}: {}", url, failure->text));
    }
  }
  if (Status s = open_dest(); !s) return s;  // an empty body is still a file
  // Closed before the digest is taken: closing can still report a failed write, and file_digest
  // opens the path afresh.
  if (std::error_code closed = out.close())
    return Error::message(fmt::format("writing {}: {}", dest_text, closed.message()));

  auto sidecar = fetch_sidecar(url + ".sha256", options);
  if (!sidecar) return Error::message("fetching sha256 sidecar: " + sidecar.error().display());
  auto expected = sidecar_digest(*sidecar);
  if (!expected) return expected.error();
  auto actual = file_digest(dest);
  if (!actual) return actual.error();
  if (*actual != *expected)
    return Error::message(fmt::format("sha256 mismatch for {}: expected {}, got {}", dest_text, *expected, *actual));
  return {};
}

Result<std::string> sidecar_digest(std::string_view text) {
  text = utf8::trim_start(text);
  size_t end = 0;
  // Takes the first word only, so the usual "digest  filename" form works and the name is ignored.
  // Bytes that are not UTF-8 end the word too.
  while (end < text.size()) {
    char32_t code = 0;
    const size_t n = utf8::sequence(text, end, &code);
    if (n == 0 || utf8::is_white_space(code)) break;
    end += n;
  }
  const std::string_view token = text.substr(0, end);
  if (token.empty()) return Error::message("empty sha256 sidecar");
  // A SHA-256 digest is 32 bytes, written as 64 hexadecimal digits.
  const bool hex = token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                   });
  if (!hex) return Error::message(fmt::format("malformed sha256 in sidecar: {}", msg::cut(token, 80)));
  // Lower case, so that a sidecar in capitals still equals the computed digest in the caller's
  // plain text comparison.
  return utf8::ascii_lower(token);
}

namespace {

// One level of find_file; none when nothing matched below `dir`.
Result<std::optional<fs::path>> find_below(const fs::path& top, const fs::path& dir, std::string_view name) {
  // Names the folder the search began in, not the nested one that failed.
  auto fail = [&](const std::error_code& ec) {
    return Error::message(fmt::format("scanning {} for {}: {}", top.string(), name, ec.message()));
  };
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return fail(ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(ec);
    // Links are not followed: a linked file is no match and a linked folder is not entered, so the
    // recursion cannot loop.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return fail(ec);
    if (fs::is_directory(st)) {
      auto found = find_below(top, it->path(), name);
      // Both an error and a hit end the search; an empty result lets it go on with the next entry.
      // If a name occurs twice, directory order, which is unspecified, decides which one is
      // returned.
      if (!found || *found) return found;
    } else if (fs::is_regular_file(st) && it->path().filename().string() == name) {
      return std::optional<fs::path>(it->path());
    }
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops without
  // reaching its own check.
  if (ec) return fail(ec);
  return std::optional<fs::path>();
}

}  // namespace

Result<fs::path> find_file(const fs::path& dir, std::string_view name) {
  auto found = find_below(dir, dir, name);
  // Two layers: the outer result says whether the scan worked, the inner optional whether the name
  // turned up.
  if (!found) return found.error();
  if (!*found) return Error::message(fmt::format("{} not found in extracted template at {}", name, dir.string()));
  return **found;
}

// Success means that every file the target needs was found, which is why ensure_cached also uses
// this as its test for a complete template.
Result<Runtime> locate(const fs::path& dir, Target target) {
  if (target != Target::Web) {
    auto exe = find_file(dir, target == Target::Windows ? "pomki.exe" : "pomki");
    if (!exe) return exe.error();
    return Runtime(NativeRuntime{*exe});
  }
  auto js = find_file(dir, "pomki.js");
  if (!js) return js.error();
  auto wasm = find_file(dir, "pomki.wasm");
  if (!wasm) return wasm.error();
  auto shell = find_file(dir, "shell.html");
  if (!shell) {
    // Relative to the current working directory, not to the template. It is tried after a failed
    // scan as well as after a plain miss.
    const fs::path fallback = fs::path("web") / "shell.html";
    std::error_code ec;
    if (!fs::is_regular_file(fallback, ec))
      return Error::message("shell.html missing from wasm template and no fallback at web/shell.html");
    return Runtime(WebRuntime{*js, *wasm, fallback});
  }
  return Runtime(WebRuntime{*js, *wasm, *shell});
}

Result<std::vector<fs::path>> read_subdirs(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return Error::message(fmt::format("read_dir {}: {}", dir.string(), ec.message()));
  std::vector<fs::path> dirs;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Follows links, so a link to a folder is listed as a folder.
    const fs::file_status st = fs::status(it->path(), ec);
    // A dangling link is simply not a folder.
    if (ec && st.type() != fs::file_type::not_found) return Error::message("read_dir entry: " + ec.message());
    // Drops the error a dangling link leaves behind, so it is not taken for a failure of the walk.
    ec.clear();
    if (fs::is_directory(st)) dirs.push_back(it->path());
  }
  if (ec) return Error::message("read_dir entry: " + ec.message());
  // Directory order is unspecified; sorting makes the listing the same from run to run.
  std::sort(dirs.begin(), dirs.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return dirs;
}

Result<std::uint64_t> dir_size(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return Error::message(fmt::format("read_dir {}: {}", dir.string(), ec.message()));
  std::uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // The entry's own type decides on recursion; only entries that are not real folders are looked
    // at through links further down.
    const fs::file_status own = it->symlink_status(ec);
    if (ec) return Error::message("read_dir entry: " + ec.message());
    if (fs::is_directory(own)) {
      auto below = dir_size(it->path());
      if (!below) return below.error();
      total += *below;
      continue;
    }
    // A link counts as what it points at; a link to a folder is not walked,
    // so a link back up the tree cannot loop.
    const fs::file_status st = fs::status(it->path(), ec);
    // A missing target may show as a status without an error code; the text for ENOENT then fills
    // the message.
    if (ec || !fs::exists(st))
      return Error::message(fmt::format("stat {}: {}", it->path().string(),
                                        ec ? ec.message() : errno_text(ENOENT)));
    if (fs::is_directory(st)) continue;
    // Other kinds, such as sockets, add nothing to the total.
    if (fs::is_regular_file(st)) {
      const auto size = fs::file_size(it->path(), ec);
      if (ec) return Error::message(fmt::format("stat {}: {}", it->path().string(), ec.message()));
      total += size;
    }
  }
  if (ec) return Error::message("read_dir entry: " + ec.message());
  return total;
}

Status list_cache(const fs::path& templates_dir) {
  std::error_code ec;
  if (!fs::exists(templates_dir, ec)) {
    msg::info("no templates cached at {}", templates_dir.string());
    return {};
  }
  auto versions = read_subdirs(templates_dir);
  if (!versions) return versions.error();
  size_t count = 0;
  std::uint64_t total = 0;
  for (const fs::path& version : *versions) {
    auto targets = read_subdirs(version);
    if (!targets) return targets.error();
    for (const fs::path& target : *targets) {
      const std::string version_name = utf8::lossy(version.filename().string());
      const std::string target_name = utf8::lossy(target.filename().string());
      // One unreadable entry (a dangling link, say) spoils only its own
      // template's line: the listing goes on.
      auto size = dir_size(target);
      if (!size) {
        msg::warn("template {}/{} is broken, listed as 0 bytes: {}", version_name, target_name, size.error().display());
        // Keeps the broken template in the listing and in the count while adding nothing to the
        // total.
        size = std::uint64_t{0};
      }
      // The widths pad but do not cut, so a version longer than 20 characters shifts the columns
      // after it.
      const std::string line = fmt::format("{:<20} {:<10} {:>10} bytes\n", version_name, target_name, *size);
      std::fwrite(line.data(), 1, line.size(), stdout);
      ++count;
      total += *size;
    }
  }
  // Pushes the buffered rows out before the summary is printed.
  std::fflush(stdout);
  msg::info("{} cached, {} bytes total at {}", count, total, templates_dir.string());
  return {};
}

Status clear_cache(const fs::path& templates_dir) {
  std::error_code ec;
  // Sees a dangling link as something to clear. remove_all then deletes a link itself, not what it
  // points to.
  if (!fs::exists(fs::symlink_status(templates_dir, ec))) {
    msg::info("nothing to clear at {}", templates_dir.string());
    return {};
  }
  fs::remove_all(templates_dir, ec);
  if (ec) return Error::message(fmt::format("clearing {}: {}", templates_dir.string(), ec.message()));
  msg::info("cleared {}", templates_dir.string());
  return {};
}

}  // namespace templates
