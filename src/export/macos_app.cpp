/*
 * Lays out a macOS application folder on disk, ready for its executable. stage_app_layout creates
 * the folders, then writes the icon, the property list and PkgInfo, and stops at the first
 * failure, leaving what is already written. Whether an icon was passed decides both the icon file
 * and the property list entry that names it, so the two agree. The display name passes through
 * app_folder_name for the folder and through xml_escape for the property list.
 */
#include "export/macos_app.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/files.hpp"
#include "base/utf8.hpp"

namespace fs = std::filesystem;

namespace macos_app {

namespace {

// The package type followed by the signature, the same two values info_plist writes; they have to
// change together.
constexpr std::string_view kPkgInfo = "APPL????";
// Used bare in the property list and with ".icns" added as the file name.
constexpr std::string_view kIconName = "AppIcon";

constexpr files::WriteMode kReplace = files::WriteMode::Replace;

// Inserts the value as it is, so callers must escape text that may hold markup.
void pair(std::string& out, std::string_view key, std::string_view value) {
  fmt::format_to(std::back_inserter(out), "    <key>{}</key>\n    <string>{}</string>\n", key, value);
}

// What an XML 1.0 document may hold: tab, line feed, carriage return and
// every other character from U+0020 on except U+FFFE and U+FFFF (valid UTF-8
// has no surrogates).
bool xml_char(char32_t code) {
  if (code < 0x20) return code == 0x9 || code == 0xA || code == 0xD;
  return code != 0xFFFE && code != 0xFFFF;
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // A byte that is no character, or a character XML cannot hold (a control
    // character in a game's name), would make the whole document invalid.
    char32_t code = 0;
    const size_t n = utf8::sequence(text, at, &code);
    // An undecodable byte is skipped alone, a forbidden character with its whole sequence, so the
    // loop moves on and resumes at the next possible character.
    if (n == 0 || !xml_char(code)) {
      at += n == 0 ? 1 : n;
      continue;
    }
    // The five characters that need an entity are ASCII, so longer sequences are copied unchanged.
    if (n > 1) {
      out.append(text.substr(at, n));
      at += n;
      continue;
    }
    // The output is not scanned again, so the "&" of an inserted entity stays as it is; "&lt;" in
    // the input becomes "&amp;lt;".
    const char c = text[at++];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string app_folder_name(std::string_view display) {
  std::string name(display);
  // Replaced one for one: "A/B" becomes "A-B.app".
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '\0') c = '-';
  return name + ".app";
}

std::string info_plist(std::string_view display, std::string_view slug, std::string_view game_id, bool with_icon) {
  const std::string name = xml_escape(display);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n";
  pair(out, "CFBundleDevelopmentRegion", "en");
  pair(out, "CFBundleDisplayName", name);
  pair(out, "CFBundleExecutable", xml_escape(slug));
  if (with_icon) pair(out, "CFBundleIconFile", kIconName);
  pair(out, "CFBundleIdentifier", xml_escape(game_id));
  pair(out, "CFBundleInfoDictionaryVersion", "6.0");
  pair(out, "CFBundleName", name);
  pair(out, "CFBundlePackageType", "APPL");
  pair(out, "CFBundleShortVersionString", "1.0");
  pair(out, "CFBundleSignature", "????");
  pair(out, "CFBundleVersion", "1");
  pair(out, "LSApplicationCategoryType", "public.app-category.games");
  pair(out, "LSMinimumSystemVersion", "11.0");
  // The value is a boolean element, not a string, so pair() cannot write it.
  out += "    <key>NSHighResolutionCapable</key>\n    <true/>\n";
  out += "</dict>\n</plist>\n";
  return out;
}

Result<fs::path> stage_app_layout(const fs::path& staging, std::string_view display, std::string_view slug,
                                  std::string_view game_id, const std::optional<std::string>& icns) {
  const fs::path contents = staging / app_folder_name(display) / "Contents";
  const fs::path macos = contents / "MacOS";
  std::error_code ec;
  // Makes the missing parents too, and a folder that already exists is no error.
  fs::create_directories(macos, ec);
  if (ec) return Error::message(fmt::format("creating {}: {}", macos.string(), ec.message()));
  if (icns) {
    const fs::path resources = contents / "Resources";
    fs::create_directories(resources, ec);
    if (ec) return Error::message(fmt::format("creating {}: {}", resources.string(), ec.message()));
    const fs::path icon_path = resources / (std::string(kIconName) + ".icns");
    if (auto err = files::write_whole(icon_path, *icns, kReplace)) return files::path_error("writing", icon_path, err);
  }
  const std::string plist = info_plist(display, slug, game_id, icns.has_value());
  if (auto err = files::write_whole(contents / "Info.plist", plist, kReplace))
    return Error::message("writing Info.plist: " + err.message());
  if (auto err = files::write_whole(contents / "PkgInfo", kPkgInfo, kReplace))
    return Error::message("writing PkgInfo: " + err.message());
  // The caller must put the executable exactly here, because CFBundleExecutable names the same
  // slug.
  return macos / std::string(slug);
}

}  // namespace macos_app
