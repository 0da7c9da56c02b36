-- A cave made in the Tiled map editor (maps/cave.tmj): a floor layer, a walls
-- layer drawn over it, and an object layer holding the explorer's start and the
-- gems. Walls block by their tile (map.get), a taken gem leaves the map, and the
-- camera follows the explorer across a cave bigger than the screen.
-- Arrows or WASD to walk. Sprites and map: make_assets.py.

local EXPLORER, GEM = 3, 4
local SPEED = 70

local cave, explorer, gems, score, camera_x, camera_y

function _init()
  cave = map.load("cave")
  gems, score = {}, 0
  for _, thing in ipairs(cave.objects.things) do
    if thing.name == "start" then
      explorer = { x = thing.x, y = thing.y }
    elseif thing.type == "pickup" then
      gems[#gems + 1] = { x = thing.x, y = thing.y, points = thing.properties.points }
    end
  end
  camera_x, camera_y = 0, 0
end

-- A box is free when none of its four corners is on a wall tile.
local function free(x, y)
  local size = cave.tile_width
  for _, corner in ipairs({ { x + 2, y + 2 }, { x + size - 3, y + 2 },
                            { x + 2, y + size - 1 }, { x + size - 3, y + size - 1 } }) do
    if map.get(cave, "walls", corner[1] // size, corner[2] // size) ~= 0 then return false end
  end
  return true
end

function _update(dt)
  local dx, dy = 0, 0
  if input.held(input.LEFT) then dx = dx - 1 end
  if input.held(input.RIGHT) then dx = dx + 1 end
  if input.held(input.UP) then dy = dy - 1 end
  if input.held(input.DOWN) then dy = dy + 1 end
  -- Each axis on its own, so the explorer slides along a wall.
  local nx = explorer.x + dx * SPEED * dt
  if free(nx, explorer.y) then explorer.x = nx end
  local ny = explorer.y + dy * SPEED * dt
  if free(explorer.x, ny) then explorer.y = ny end

  for i = #gems, 1, -1 do
    local g = gems[i]
    if math.abs(g.x - explorer.x) < 12 and math.abs(g.y - explorer.y) < 12 then
      score += g.points
      table.remove(gems, i)
    end
  end

  local map_w, map_h = cave.width * cave.tile_width, cave.height * cave.tile_height
  camera_x = util.clamp(explorer.x + 8 - pomki.GAME_W / 2, 0, map_w - pomki.GAME_W)
  camera_y = util.clamp(explorer.y + 8 - pomki.GAME_H / 2, 0, map_h - pomki.GAME_H)
end

function _draw(dt)
  gfx.clear(gfx.COLOR_BLACK)
  gfx.camera(camera_x, camera_y)
  gfx.map(cave, "floor")
  gfx.map(cave, "walls")
  for _, g in ipairs(gems) do gfx.spr(GEM, g.x, g.y) end
  gfx.spr(EXPLORER, explorer.x, explorer.y)
  gfx.camera()

  gfx.rect_fill(0, 0, pomki.GAME_W, 14, gfx.COLOR_BLACK)
  gfx.text("score " .. score, 4, 1, gfx.COLOR_WHITE)
  local left = #gems == 0 and "all gems found!" or (#gems .. " gems left")
  gfx.text(left, pomki.GAME_W - 4 - pomki.measure_text(left), 1, gfx.COLOR_YELLOW)
end
