// The map tab: reading the project's maps, pointing at their cells and drawing
// their layers from the sheet with Tiled's flips.
#include "tools/map_tab.hpp"

#include <fmt/format.h>
#include <raygui.h>
#include <rlgl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "tools/tilepicker.hpp"
#include "tools/tools_ui.hpp"

namespace map_tab {

namespace {

bool is_tiles(const map_file::Layer& layer) { return layer.kind == map_file::Layer::Kind::Tiles; }

// Reads the map file again into `e`: a failure keeps the map it had.
void read_into(Entry& e, const vfs::VirtualFs& files, int sprite_size) {
  // Uses e.name to find the file, so the caller sets the name first.
  auto source = files.read_map(e.name);
  if (!source) {
    e.error = fmt::format("maps/{}: the file cannot be read", e.name);
    return;
  }
  // Stored before parsing, so that summary can name the file even when no version of it has parsed
  // yet.
  e.file = source->rel;
  auto parsed = map_file::parse(source->bytes, source->rel, sprite_size);
  if (!parsed) {
    // Returns without touching e.map, so the last good map stays on view beside the error.
    e.error = parsed.error().display();
    return;
  }
  e.map = std::move(*parsed);
  e.error.reset();
}

}  // namespace

// Brings the entries in line with the files and returns the messages to report: one for each map
// that failed to read or was reloaded. A map read well for the first time adds none.
std::vector<std::string> refresh(State& state, const vfs::VirtualFs& files) {
  // The selection is remembered by name because indexes shift: with maps a and c and c selected at
  // 1, adding b moves c to 2.
  std::string selected_name;
  if (state.selected >= 0 && state.selected < static_cast<int>(state.maps.size()))
    selected_name = state.maps[static_cast<size_t>(state.selected)].name;
  std::map<std::string, Entry> known;
  // The pair copies its key before it moves the entry, so e.name is still intact when it is read.
  // From here until the new list is stored, state.maps holds only moved-from entries.
  for (Entry& e : state.maps) known.emplace(e.name, std::move(e));

  std::vector<std::string> lines;
  std::vector<Entry> now;
  const auto times = files.map_manifest();
  for (const std::string& name : files.map_names()) {
    Entry e;
    const auto it = known.find(name);
    const bool first = it == known.end();
    if (!first) e = std::move(it->second);
    const auto t = times.find(name);
    const vfs::MTime time = t == times.end() ? vfs::MTime{} : vfs::MTime{t->second};
    // A new name is always read, whatever its time. A known one is read again only when its time
    // differs, and otherwise keeps its parsed map and any error.
    if (first || e.time != time) {
      e.name = name;
      // Stored even if the read then fails, so a broken file is reported once for each change and
      // not on every refresh.
      e.time = time;
      read_into(e, files, state.sprite_size);
      if (e.error) lines.push_back(*e.error);
      else if (!first) lines.push_back("tools reloaded map " + name);
    }
    now.push_back(std::move(e));
  }
  state.maps = std::move(now);
  // The first map is the fallback when the selected one is gone. With no maps at all, 0 is out of
  // range and selected_map returns null.
  state.selected = 0;
  for (size_t i = 0; i < state.maps.size(); ++i)
    if (state.maps[i].name == selected_name) state.selected = static_cast<int>(i);
  const map_file::Map* m = selected_map(state);
  // A reloaded map may have fewer layers or another kind at this index. The single-layer view
  // lasts only while the index still names a tile layer; otherwise all layers show again.
  if (!m || state.layer >= static_cast<int>(m->layers.size()) ||
      (state.layer >= 0 && !is_tiles(m->layers[static_cast<size_t>(state.layer)])))
    state.layer = -1;
  return lines;
}

// Null when nothing is selected or the entry has never parsed. The pointer leads into state.maps,
// so it must not be kept across a refresh.
const map_file::Map* selected_map(const State& state) {
  if (state.selected < 0 || state.selected >= static_cast<int>(state.maps.size())) return nullptr;
  const auto& m = state.maps[static_cast<size_t>(state.selected)].map;
  return m ? &*m : nullptr;
}

// Reverses the placing done by draw_map, where column n starts at pan_x + n * tw. With zoom 2 and
// 8-pixel tiles tw is 16, so a point 35 pixels right of pan_x lies in column 2.
std::optional<Cell> cell_at(const State& state, const map_file::Map& map, float x, float y) {
  const float tw = state.zoom * static_cast<float>(map.tile_width);
  const float th = state.zoom * static_cast<float>(map.tile_height);
  if (tw <= 0 || th <= 0) return std::nullopt;
  // Parts of the map outside the viewport are not visible, so a pointer over the list or the help
  // line must not hit their cells.
  const bool in_view = x >= kViewport.x && x < kViewport.x + kViewport.width && y >= kViewport.y &&
                       y < kViewport.y + kViewport.height;
  if (!in_view) return std::nullopt;
  // A plain cast rounds towards zero and would put a point just left of the map, at -0.5, into
  // column 0. The floor gives -1, which the next check rejects.
  const float cx = std::floor((x - state.pan_x) / tw), cy = std::floor((y - state.pan_y) / th);
  if (cx < 0 || cy < 0 || cx >= static_cast<float>(map.width) || cy >= static_cast<float>(map.height))
    return std::nullopt;
  return Cell{static_cast<int>(cx), static_cast<int>(cy)};
}

// The cell must lie inside the map, as one from cell_at does.
std::string describe_cell(const State& state, const map_file::Map& map, Cell cell) {
  std::string out = fmt::format("tile ({}, {})", cell.x, cell.y);
  for (size_t i = 0; i < map.layers.size(); ++i) {
    const map_file::Layer& layer = map.layers[i];
    // Object layers have no tiles to report, and in the single-layer view the other layers are
    // left out.
    if (!is_tiles(layer) || (state.layer >= 0 && static_cast<int>(i) != state.layer)) continue;
    const map_file::Tile t = map.at(layer, cell.x, cell.y);
    out += fmt::format("  {}: {}", layer.name, map_file::tile_number(t));
    // The flip flags share one value with the tile number. Tile 5 on a layer named ground, with
    // the left-right and diagonal flags set, reads "ground: 5 (flip x diagonal)".
    std::string flips;
    for (auto [flag, word] :
         {std::pair{map_file::kFlipX, "x"}, std::pair{map_file::kFlipY, "y"}, std::pair{map_file::kFlipDiag, "diagonal"}})
      if (t & flag) flips += (flips.empty() ? "" : " ") + std::string(word);
    if (!flips.empty()) out += " (flip " + flips + ")";
  }
  return out;
}

std::string summary(const State& state, const Entry& entry) {
  if (!entry.map) return entry.file.empty() ? "maps/" + entry.name : entry.file;
  const map_file::Map& m = *entry.map;
  // Counts only the layers that L can step through: two tile layers and one object layer give "all
  // (2)".
  const auto tile_layers = std::count_if(m.layers.begin(), m.layers.end(), is_tiles);
  const std::string shown = state.layer >= 0 && state.layer < static_cast<int>(m.layers.size())
                                ? m.layers[static_cast<size_t>(state.layer)].name
                                : fmt::format("all ({})", tile_layers);
  return fmt::format("{}  |  {}x{} tiles  |  zoom {:.1f}x  |  layers: {}", entry.file, m.width, m.height, state.zoom,
                     shown);
}

void handle_input(const tools_input::Snapshot& in, State& state) {
  tilepicker::pan_and_zoom(in, state.pan_x, state.pan_y, state.zoom, {kStartPanX, kStartPanY, kStartZoom});
  const int count = static_cast<int>(state.maps.size());
  if (count > 0 && (in.key_pressed(KEY_UP) || in.key_pressed(KEY_DOWN))) {
    // Going up adds count - 1 rather than subtracting 1, because % would keep a negative result:
    // with 4 maps, up from 0 gives (0 + 3) % 4 = 3.
    state.selected = (state.selected + (in.key_pressed(KEY_UP) ? count - 1 : 1)) % count;
    // The layer index belongs to the map being left.
    state.layer = -1;
  }
  if (in.key_pressed(KEY_L)) {
    // All layers, then each tile layer on its own, then all again.
    const map_file::Map* m = selected_map(state);
    // Stays -1, meaning all layers, when no tile layer follows or no map is loaded. For layers
    // tiles, objects, tiles, the steps are -1, 0, 2 and back to -1.
    int next = -1;
    for (int i = state.layer + 1; m && i < static_cast<int>(m->layers.size()); ++i)
      if (is_tiles(m->layers[static_cast<size_t>(i)])) {
        next = i;
        break;
      }
    state.layer = next;
  }
}

namespace {

// One cell's tile from the sheet into the window rectangle at (x, y), with
// Tiled's flips: the diagonal one first (top-right and bottom-left corners
// trade places), then left-right, then top-bottom.
void draw_tile(const Texture2D& sheet, int sprite_size, map_file::Tile tile, float x, float y, float w, float h) {
  const int number = static_cast<int>(map_file::tile_number(tile));
  const int columns = sprite_size > 0 ? sheet.width / sprite_size : 0;
  // Tile numbers start at 1, and 0 marks an empty cell. A sheet narrower than one sprite has no
  // columns and would make the division below fail.
  if (number < 1 || columns < 1) return;
  // On a sheet 128 pixels wide with 8-pixel sprites there are 16 columns, so tile 18 is at row 1,
  // column 1, and u0 is 8 / 128.
  const int row = (number - 1) / columns, col = (number - 1) % columns;
  // A number past the last row has no picture in the sheet, so nothing is drawn for it.
  if (row * sprite_size >= sheet.height) return;
  const float sw = static_cast<float>(sheet.width), sh = static_cast<float>(sheet.height);
  const float u0 = static_cast<float>(col * sprite_size) / sw, u1 = static_cast<float>((col + 1) * sprite_size) / sw;
  const float v0 = static_cast<float>(row * sprite_size) / sh, v1 = static_cast<float>((row + 1) * sprite_size) / sh;
  // Corners top-left, top-right, bottom-right, bottom-left.
  std::array<Vector2, 4> uv{{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}};
  // Only the texture corners move; the rectangle on screen stays put. The order matters: diagonal
  // then left-right puts the sheet's bottom-left corner at the top left, a quarter turn clockwise,
  // while the reverse order would turn it the other way.
  if (tile & map_file::kFlipDiag) std::swap(uv[1], uv[3]);
  if (tile & map_file::kFlipX) {
    std::swap(uv[0], uv[1]);
    std::swap(uv[3], uv[2]);
  }
  if (tile & map_file::kFlipY) {
    std::swap(uv[0], uv[3]);
    std::swap(uv[1], uv[2]);
  }
  // Listed in the same corner order as uv, so one index picks a matching pair below.
  const std::array<Vector2, 4> at{{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
  rlSetTexture(sheet.id);
  rlBegin(RL_QUADS);
  // Vertex colours multiply the texture, so opaque white leaves the sheet's colours as they are.
  rlColor4ub(255, 255, 255, 255);
  // Counter-clockwise on screen, as raylib's own textured quads go.
  for (size_t i : {0u, 3u, 2u, 1u}) {
    rlTexCoord2f(uv[i].x, uv[i].y);
    rlVertex2f(at[i].x, at[i].y);
  }
  rlEnd();
  rlSetTexture(0);
}

constexpr Color kObjectInk{255, 119, 168, 255};  // pink, like the focus frame
constexpr Color kEdgeInk{0, 180, 200, 220};       // the tile picker's grid colour
// The error, the cell under the pointer and the note about a missing sheet share this line, so
// draw shows at most one of them.
constexpr float kHoverY = 132;

void draw_objects(const Font& font, const State& state, const map_file::Layer& layer) {
  for (const map_file::Object& o : layer.objects) {
    // Object positions and sizes are in map pixels and scale with the zoom, while the pan is
    // already in window pixels. The minimum of 4 keeps objects of zero size, such as points,
    // visible.
    const Rectangle r{state.pan_x + state.zoom * static_cast<float>(o.x),
                      state.pan_y + state.zoom * static_cast<float>(o.y),
                      std::max(state.zoom * static_cast<float>(o.width), 4.0f),
                      std::max(state.zoom * static_cast<float>(o.height), 4.0f)};
    DrawRectangleLinesEx(r, 2, kObjectInk);
    if (!o.name.empty()) tools_ui::text(font, o.name, r.x, r.y - 14, kObjectInk, 12);
  }
}

void draw_map(const Font& font, const State& state, const map_file::Map& map, const Texture2D* sheet) {
  const float tw = state.zoom * static_cast<float>(map.tile_width);
  const float th = state.zoom * static_cast<float>(map.tile_height);
  // Only the cells inside the viewport are visited.
  const int x0 = std::max(0, static_cast<int>(std::floor((kViewport.x - state.pan_x) / tw)));
  // Rounding down at the start and up at the end includes cells that are only partly in view. If
  // the viewport begins 40 pixels below pan_y and th is 16, the first row is 2. The limits 0 and
  // map.height keep map.at inside the map.
  const int y0 = std::max(0, static_cast<int>(std::floor((kViewport.y - state.pan_y) / th)));
  const int x1 = std::min(map.width, static_cast<int>(std::ceil((kViewport.x + kViewport.width - state.pan_x) / tw)));
  const int y1 = std::min(map.height, static_cast<int>(std::ceil((kViewport.y + kViewport.height - state.pan_y) / th)));
  for (size_t i = 0; i < map.layers.size(); ++i) {
    const map_file::Layer& layer = map.layers[i];
    // With all layers on, each follows its own visible flag. A layer chosen with L is drawn even
    // if the map hides it.
    if (state.layer < 0 ? !layer.visible : static_cast<int>(i) != state.layer) continue;
    if (!is_tiles(layer)) {
      draw_objects(font, state, layer);
      continue;
    }
    // Without a sheet only the tiles are skipped; objects and the map's outline still appear.
    if (!sheet) continue;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        draw_tile(*sheet, state.sprite_size, map.at(layer, x, y), state.pan_x + tw * static_cast<float>(x),
                  state.pan_y + th * static_cast<float>(y), tw, th);
  }
  // Drawn after the layers, so that tiles at the border do not cover it.
  DrawRectangleLinesEx(
      {state.pan_x, state.pan_y, tw * static_cast<float>(map.width), th * static_cast<float>(map.height)}, 1, kEdgeInk);
}

}  // namespace

void draw(const Font& font, State& state, const Texture2D* sheet, const std::optional<std::string>& maps_dir,
          Vector2 mouse) {
  using namespace tools_ui;
  GuiPanel(kPanel, "Map");
  const bool any = state.selected >= 0 && state.selected < static_cast<int>(state.maps.size());
  const Entry* entry = any ? &state.maps[static_cast<size_t>(state.selected)] : nullptr;
  if (entry) {
    text(font, summary(state, *entry), kHeadlineAt.x, kHeadlineAt.y, kDarkBlue);
  } else if (maps_dir) {
    text(font, "no .tmj or .json maps in " + *maps_dir, kHeadlineAt.x, kHeadlineAt.y, kDarkBlue);
  } else {
    text(font, "no project loaded (pass a path: `pomki tools path/to/project`)", kHeadlineAt.x, kHeadlineAt.y,
         kDarkBlue);
  }

  // The pointers borrow the names in state.maps, which must not be changed before the list is
  // drawn.
  std::vector<const char*> items;
  for (const Entry& e : state.maps) items.push_back(e.name.c_str());
  int focus = -1;
  const int picked = GuiListViewEx(kList, items.empty() ? nullptr : items.data(), static_cast<int>(items.size()),
                                   &focus, &state.list_scroll, state.selected);
  // raygui returns -1 when the selected item is clicked again. Ignoring that keeps a map selected.
  if (picked >= 0 && picked != state.selected) {
    state.selected = picked;
    state.layer = -1;
  }

  DrawRectangleRec(kViewport, tilepicker::background_colour(0));
  // Looked up after the list, so a click shows the new map in the same frame.
  const map_file::Map* map = selected_map(state);
  if (map) {
    // Cells at the edges and objects anywhere can reach beyond the viewport, and the scissor cuts
    // them off there. It has to end before the texts below, which may lie outside it.
    BeginScissorMode(static_cast<int>(kViewport.x), static_cast<int>(kViewport.y), static_cast<int>(kViewport.width),
                     static_cast<int>(kViewport.height));
    draw_map(font, state, *map, sheet);
    EndScissorMode();
  }
  // An error takes the line from the cell description, even while the last good map is still
  // drawn.
  if (entry && entry->error) {
    text(font, *entry->error, kViewport.x, kHoverY, kRed);
  } else if (map) {
    // Cells are described even without a sheet, since that needs only the map. The note about
    // sprites.png appears while the pointer is off the map.
    if (auto cell = cell_at(state, *map, mouse.x, mouse.y))
      text(font, describe_cell(state, *map, *cell), kViewport.x, kHoverY, kDarkBlue);
    else if (!sheet)
      text(font, "no sprites.png: tiles are not drawn", kViewport.x, kHoverY, kDarkGray);
  }
  text(font, "up/down: map   L: layers   WASD: pan   QE: zoom   0: reset", kHelpAt.x, kHelpAt.y, kDarkGray);
}

}  // namespace map_tab
