/*
 * Sets up a project folder from the scaffold templates without replacing what is there. The root
 * and meta/ are made first, then each template is skipped or written in turn. The first folder or
 * write error ends the run and leaves earlier files in place, so a repeated run skips those and
 * goes on with the rest.
 */
#include "scaffold/init.hpp"

#include <filesystem>
#include <system_error>

#include "base/files.hpp"
#include "base/msg.hpp"
#include "scaffold/template_files.hpp"

namespace init {

namespace fs = std::filesystem;

namespace {

Status create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Error::message("creating " + dir.string() + ": " + ec.message());
  return {};
}

// Anything at the path, a dangling link included, counts as there.
bool can_query(const fs::path& p) {
  // A failed query answers false, so run still tries the write and can report its error instead of
  // skipping the file.
  std::error_code ec;
  const auto st = fs::symlink_status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

}  // namespace

Status run(const std::string& path) {
  const fs::path root(path);
  if (auto st = create_dirs(root); !st) return st;
  if (auto st = create_dirs(root / "meta"); !st) return st;

  int created = 0, skipped = 0;
  for (const auto& file : scaffold::template_files()) {
    const fs::path target = root / file.path;
    // Comes before can_query, which does not follow a link at the target itself but would look
    // through a linked parent folder.
    if (auto link = scaffold::linked_folder(root, file.path)) {
      msg::warn("skipped {}: {} is a link, and init writes only inside the project", file.path, *link);
      ++skipped;
      continue;
    }
    if (can_query(target)) {
      msg::info("skipped {} (already exists)", file.path);
      ++skipped;
      continue;
    }
    // Exclusive creation: a file that appeared meanwhile is still not overwritten.
    if (auto ec = files::write_whole(target, file.content, files::WriteMode::CreateNew))
      return Error::message("writing " + target.string() + ": " + ec.message());
    msg::info("created {}", file.path);
    ++created;
  }
  msg::info("initialized at {} ({} created, {} skipped)", path, created, skipped);
  if (created > 0) msg::info("  next: {}", path == "." ? std::string("pomki dev") : "pomki dev " + path);
  return {};
}

}  // namespace init
