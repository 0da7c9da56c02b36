/*
 * Loads the entry script into a temporary Lua state and reads the configuration it leaves there.
 * The API tables and require must be installed before the script is loaded.
 */
#include "export/project_config.hpp"

#include "game/tables.hpp"
#include "project/assets.hpp"
#include "project/vfs.hpp"

namespace exporter {

config::Config read_project_config(const std::filesystem::path& script) {
  vfs::VfsHandle vfs = vfs::FsBacked::from_script_path(script);
  if (!vfs) return config::Config{};
  assets::State L = assets::new_state();
  if (!L) return config::Config{};
  if (!game::setup_tables(L.get(), false)) return config::Config{};
  if (!assets::install_require(L.get(), vfs)) return config::Config{};
  if (!assets::load_script(L.get(), *vfs)) return config::Config{};
  return config::Config::read_from_lua(L.get(), nullptr);
}

}  // namespace exporter
