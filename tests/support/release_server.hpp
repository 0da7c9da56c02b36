// A release host on the local HTTP server: the latest-release resource and,
// per version, the Linux release archive with its SHA-256 sidecar, laid out
// as the update and the template downloads ask for them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "export/templates.hpp"
#include "support/archive_maker.hpp"
#include "support/http_server.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

inline constexpr const char* kLatestPath = "/repos/pomkiengine/pomki/releases/latest";

// The path of a version's Linux release archive below the download base.
inline std::string release_archive_path(const std::string& version) {
  return "/download/v" + version + "/" + templates::archive_name(version, templates::Target::Linux);
}

// The bytes of a gzip-compressed tar archive holding `entries`.
inline std::string tar_gz_bytes(const std::vector<ArchiveEntry>& entries) {
  TempDir tmp;
  const std::filesystem::path p = tmp.path() / "a.tar.gz";
  write_archive(p, entries, ArchiveFormat::TarGz);
  return read_file(p);
}

// Answers the latest-release query with `body` (a JSON text).
inline void answer_latest(HttpServer& server, std::string body, int status = 200) {
  server.route(kLatestPath, HttpReply{.status = status, .body = std::move(body)});
}

// Publishes `archive` for `version`, with a sidecar holding `digest`, or the
// archive's own digest when it is empty.
inline void publish_archive(HttpServer& server, const std::string& version, const std::string& archive,
                            std::string digest = "") {
  if (digest.empty()) digest = sha256::hex(sha256::of(archive));
  const std::string path = release_archive_path(version);
  server.route(path, HttpReply{.body = archive});
  server.route(path + ".sha256",
               HttpReply{.body = digest + "  " + templates::archive_name(version, templates::Target::Linux) + "\n"});
}

}  // namespace testing_support
