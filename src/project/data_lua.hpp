// The script functions over data: pomki.read_file(path) for the game's data/
// files, util.json_decode(text) and util.json_encode(value).
#pragma once

#include <lua.hpp>

#include <span>

#include "base/error.hpp"
#include "project/vfs.hpp"
#include "script/api_list.hpp"

namespace data_files {

// Installs pomki.read_file over `fs` and the JSON functions into `util`.
Status register_data_api(lua_State* L, const vfs::VfsHandle& fs);

// The functions of the pomki and util tables, as their lists declare them.
std::span<const api::Declaration> lua_functions();

}  // namespace data_files
