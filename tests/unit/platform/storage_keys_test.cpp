/*
 * Checks the mapping between files below a data folder and storage keys, in both directions. A key
 * is "pomki:" followed by the relative path, and either direction gives nullopt for what lies
 * outside.
 */
#include "platform/storage_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = "/home/web_user/.local/share";

TEST(StorageKeys, AFileBelowTheDataFolderIsKeyedByItsRelativePath) {
  EXPECT_EQ(storage_keys::key_for(kRoot, kRoot / "com.pomkiengine.snake" / "save.json"),
            std::optional<std::string>("pomki:com.pomkiengine.snake/save.json"));
  // Spelled differently, the same file.
  EXPECT_EQ(storage_keys::key_for(kRoot, "/home/web_user/.local/share/./com.x/../com.y/settings.json"),
            std::optional<std::string>("pomki:com.y/settings.json"));
}

TEST(StorageKeys, FilesElsewhereHaveNoKey) {
  // The third path begins with the root's text but climbs out of it through "..", so comparing
  // prefixes alone would wrongly accept it.
  for (const fs::path file : {fs::path("/game.pomki"), kRoot, kRoot / ".." / "x.json", fs::path("/home/web_user/x")})
    EXPECT_EQ(storage_keys::key_for(kRoot, file), std::nullopt) << file;
}

TEST(StorageKeys, AKeyNamesItsFileBelowTheDataFolder) {
  EXPECT_EQ(storage_keys::file_for(kRoot, "pomki:com.x/save.json"), kRoot / "com.x" / "save.json");
  // A key round-trips.
  const fs::path file = kRoot / "com.x" / "keymap.json";
  EXPECT_EQ(storage_keys::file_for(kRoot, *storage_keys::key_for(kRoot, file)), file);
}

TEST(StorageKeys, KeysOfOthersAndNamesThatLeaveTheFolderAreRefused) {
  // Joining an absolute path such as /etc/passwd to the root with fs::path would discard the root,
  // so it has to be refused beforehand.
  for (const char* key : {"other:com.x/save.json", "save.json", "pomki:", "pomki:../escape.json",
                          "pomki:com.x/../../escape.json", "pomki:/etc/passwd", "pomki:com.x/",
                          "pomki:./com.x/save.json", "POMKI:com.x/save.json"})
    EXPECT_EQ(storage_keys::file_for(kRoot, key), std::nullopt) << key;
}

}  // namespace
