/*
 * Compares the engine-managed template files with those in a project and writes the ones that
 * differ or are absent. The command entry checks the folder and the terminal, then passes a
 * prompter as the callback that sync calls before a write. Each file goes through the same order:
 * links and special files are sorted out, identical content is passed over, a dry run stops there,
 * and only then comes the question and the write. An error ends the run and leaves files written
 * earlier in place.
 */
#include "scaffold/refresh.hpp"

#include <unistd.h>

#include <system_error>

#include "base/disk.hpp"
#include "base/files.hpp"
#include "base/msg.hpp"
#include "base/utf8.hpp"
#include "scaffold/template_files.hpp"

namespace refresh {

namespace fs = std::filesystem;
using scaffold::Answer;

namespace {

// Looks at the path itself without following a link, so a dangling link still counts as present.
bool can_query(const fs::path& p) {
  std::error_code ec;
  const auto st = fs::symlink_status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

Result<std::string> read_text(const fs::path& p) {
  std::error_code ec;
  auto bytes = disk::read_whole(p, ec);
  if (!bytes) return Error::message("reading " + p.string() + ": " + ec.message());
  if (!utf8::valid(*bytes)) return Error::message("reading " + p.string() + ": stream did not contain valid UTF-8");
  return std::move(*bytes);
}

struct Counts {
  int updated = 0, created = 0, unchanged = 0, skipped = 0, would_change = 0;
};

}  // namespace

Status write_file(const fs::path& path, std::string_view content) {
  const fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    // Succeeds without an error when the folders already exist.
    fs::create_directories(parent, ec);
    if (ec) return Error::message("creating " + parent.string() + ": " + ec.message());
  }
  // A link at the path is replaced by the file, never written through.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec)) && !fs::remove(path, ec))
    return Error::message("writing " + path.string() + ": " + ec.message());
  if (auto ec = files::write_whole(path, content, files::WriteMode::ReplaceNoFollow))
    return Error::message("writing " + path.string() + ": " + ec.message());
  return {};
}

Status sync(const std::string& path, bool yes, bool dry_run, const Ask& ask) {
  const fs::path root(path);
  Counts n;
  // Starts true with `yes` and turns true on the first All; from then on no question is asked.
  bool all = yes;
  for (const auto& file : scaffold::template_files()) {
    if (!file.engine_managed) continue;
    const fs::path target = root / file.path;
    // Settled before the status call below, which does not follow a link at the end of the path
    // but does follow one in a parent folder.
    if (auto link = scaffold::linked_folder(root, file.path)) {
      msg::warn("skipped {}: {} is a link, and refresh writes only inside the project", file.path, *link);
      ++n.skipped;
      continue;
    }
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(target, ec);
    const bool present = can_query(target);
    // A link (dangling or not) is never read or written through: it counts as
    // a changed file, which writing replaces with the file itself. A fifo or
    // device is never opened at all.
    if (present && !fs::is_symlink(st) && !fs::is_regular_file(st)) {
      msg::warn("skipped {}: not a regular file", file.path);
      ++n.skipped;
      continue;
    }
    if (present && !fs::is_symlink(st)) {
      auto current = read_text(target);
      // An unreadable file, or one that is not UTF-8, ends the whole sync instead of being counted
      // as skipped.
      if (!current) return current.error();
      if (*current == file.content) {
        msg::info("{}: identical", file.path);
        ++n.unchanged;
        continue;
      }
    }
    // Comes after the comparison, so a preview counts identical files as unchanged, and before the
    // question, so it never asks.
    if (dry_run) {
      msg::info("{}: {}", file.path, present ? "would overwrite" : "would create");
      ++n.would_change;
      continue;
    }
    if (!all) {
      auto answer = ask((present ? "overwrite " : "create ") + file.path + "? [y/N/a/q]: ");
      if (!answer) return answer.error();
      // Leaves the loop, not the function: the summary is still printed and the result is success.
      // The file being asked about is not counted.
      if (*answer == Answer::Quit) break;
      if (*answer == Answer::No) {
        ++n.skipped;
        continue;
      }
      if (*answer == Answer::All) all = true;
    }
    if (auto st = write_file(target, file.content); !st) return st;
    // `present` was taken before the write, so it still tells an overwritten file from a new one.
    if (present) {
      msg::info("wrote {}", file.path);
      ++n.updated;
    } else {
      msg::info("created {}", file.path);
      ++n.created;
    }
  }
  if (dry_run) msg::info("dry-run: {} would change, {} unchanged", n.would_change, n.unchanged);
  else msg::info("{} updated, {} created, {} unchanged, {} skipped", n.updated, n.created, n.unchanged, n.skipped);
  return {};
}

Status run(const std::string& path, bool yes, bool dry_run) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return Error::message(path + " is not a directory; pass a project root.");
  // Only a run that may ask needs a terminal; either flag lifts the requirement.
  if (!yes && !dry_run && isatty(STDIN_FILENO) == 0)
    return Error::message("stdin is not a terminal; pass --yes to overwrite or --dry-run to preview.");
  scaffold::LinePrompter prompter;
  return sync(path, yes, dry_run, [&](const std::string& prompt) { return prompter.ask(prompt); });
}

}  // namespace refresh
