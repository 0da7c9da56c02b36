// The map tab: the project's Tiled maps (maps/NAME.tmj or .json) in a list,
// the chosen one's tile layers drawn from the sprite sheet, panned and zoomed
// like the tile picker, with the tile numbers under the mouse. Maps that
// change on disk are read again; one that no longer parses keeps the last
// good version and shows why.
#pragma once

#include <raylib.h>

#include <optional>
#include <string>
#include <vector>

#include "project/map_file.hpp"
#include "project/vfs.hpp"
#include "tools/tools_input.hpp"

namespace map_tab {

// Panned and zoomed as the tile picker is (tilepicker::pan_and_zoom).
inline constexpr float kStartPanX = 278, kStartPanY = 180, kStartZoom = 2;
// The list of maps and the rectangle the map is drawn and pointed at in.
inline constexpr Rectangle kList{30, 164, 220, 500};
inline constexpr Rectangle kViewport{262, 164, 996, 500};

// One map file of the project.
struct Entry {
  std::string name;  // the stem map.load takes: "level1"
  std::string file;  // "maps/level1.tmj"
  vfs::MTime time;   // when it was last read
  std::optional<map_file::Map> map;  // the last version that parsed
  std::optional<std::string> error;  // why the file on disk does not parse now
};

struct State {
  std::vector<Entry> maps;  // by name
  int selected = 0;         // index into maps
  int layer = -1;           // the one tile layer shown (index into the map's layers), -1: all
  float pan_x = kStartPanX;  // window position of the map's top-left corner
  float pan_y = kStartPanY;
  float zoom = kStartZoom;
  int sprite_size = 16;  // the sheet's tile side, which map tiles must have
  int list_scroll = 0;
};

// Follows the project's maps/ folder: new files are read, changed ones read
// again (a failure keeps the previous map), gone ones dropped. Gives one line
// per map read again or failing, for the console; empty when nothing changed.
std::vector<std::string> refresh(State& state, const vfs::VirtualFs& files);

// The selected map, if it ever parsed.
const map_file::Map* selected_map(const State& state);

struct Cell {
  int x = 0, y = 0;  // tile coordinates from 0 at the top left
};
// The map cell under window point (x, y), inside the viewport only.
std::optional<Cell> cell_at(const State& state, const map_file::Map& map, float x, float y);

// "tile (3, 4)  ground: 12  decor: 0 (flip x)": each tile layer's number there,
// or only the shown layer's.
std::string describe_cell(const State& state, const map_file::Map& map, Cell cell);

// "maps/level1.tmj  |  40x30 tiles  |  zoom 2.0x  |  layers: all (2)"
std::string summary(const State& state, const Entry& entry);

// Up/Down: previous/next map; L: all layers, then each tile layer alone;
// WASD held: pan; Q, E: zoom; 0: the start view.
void handle_input(const tools_input::Snapshot& in, State& state);

// The tab's content. `maps_dir` is the project's maps folder, none without a project.
void draw(const Font& font, State& state, const Texture2D* sheet, const std::optional<std::string>& maps_dir,
          Vector2 mouse);

}  // namespace map_tab
