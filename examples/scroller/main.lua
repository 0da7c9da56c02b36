-- A side-scrolling level: the camera follows the player across a level four
-- screens wide, the HUD is drawn without the camera inside a clipped panel,
-- and the tougher enemies are the red enemy tile drawn blue with gfx.pal.
-- Arrows or A/D to run, BTN1 (Z or space) to jump. Sprites: make_sprites.py.

local TILE = 16
local LEVEL_W = 80 * TILE
local GROUND_Y = 150
local GRAVITY = 500

local player, enemies, coins, camera_x, score, hits

local function ground_at(x)
  -- Gaps every so often; everything else is solid ground.
  local col = math.floor(x / TILE)
  return col % 17 ~= 11 and col % 17 ~= 12
end

function _init()
  player = { x = 32, y = GROUND_Y - TILE, vy = 0, facing_left = false }
  enemies, coins = {}, {}
  for i = 1, 12 do
    enemies[#enemies + 1] = { x = 160 + i * 90, dir = i % 2 == 0 and 1 or -1, tough = i % 3 == 0 }
  end
  for i = 1, 30 do
    coins[#coins + 1] = { x = 60 + i * 40, y = GROUND_Y - 40 - (i % 3) * 12, taken = false }
  end
  camera_x, score, hits = 0, 0, 0
end

function _update(dt)
  local speed = 90
  if input.held(input.LEFT) then
    player.x -= speed * dt
    player.facing_left = true
  end
  if input.held(input.RIGHT) then
    player.x += speed * dt
    player.facing_left = false
  end
  player.x = util.clamp(player.x, 0, LEVEL_W - TILE)

  local on_ground = player.y >= GROUND_Y - TILE and ground_at(player.x + TILE / 2)
  if on_ground and input.pressed(input.BTN1) then player.vy = -220 end
  player.vy += GRAVITY * dt
  player.y += player.vy * dt
  if player.y >= GROUND_Y - TILE and ground_at(player.x + TILE / 2) and player.y < GROUND_Y then
    player.y, player.vy = GROUND_Y - TILE, 0
  end
  if player.y > pomki.GAME_H + 32 then _init() return end

  for _, e in ipairs(enemies) do
    e.x += e.dir * (e.tough and 40 or 25) * dt
    if not ground_at(e.x + (e.dir > 0 and TILE or 0)) then e.dir = -e.dir end
    if math.abs(e.x - player.x) < 12 and math.abs(GROUND_Y - TILE - player.y) < 12 then
      hits += 1
      player.x = math.max(0, player.x - 24)
    end
  end
  for _, c in ipairs(coins) do
    if not c.taken and math.abs(c.x - player.x) < 12 and math.abs(c.y - player.y) < 14 then
      c.taken = true
      score += 1
    end
  end

  -- The camera keeps the player a third of the way across the screen.
  camera_x = util.clamp(player.x - pomki.GAME_W / 3, 0, LEVEL_W - pomki.GAME_W)
end

local function draw_level()
  -- Only the columns on screen are drawn.
  local first = math.floor(camera_x / TILE)
  for col = first, first + pomki.GAME_W // TILE + 1 do
    local x = col * TILE
    if ground_at(x) then
      for y = GROUND_Y, pomki.GAME_H, TILE do gfx.spr(1, x, y) end
    end
  end
  for _, c in ipairs(coins) do
    if not c.taken then gfx.spr_rot(4, c.x + 8, c.y + 8, 0.08 * math.sin(pomki.elapsed * 4 + c.x)) end
  end
  for _, e in ipairs(enemies) do
    if e.tough then gfx.pal(gfx.COLOR_RED, gfx.COLOR_BLUE) end
    gfx.spr_ex(3, e.x, GROUND_Y - TILE, e.dir < 0, false)
    gfx.pal()
  end
  gfx.spr_ex(2, player.x, player.y, player.facing_left, false)
end

local function draw_hud()
  local panel_w = 120
  gfx.rect_fill(4, 4, panel_w, 28, gfx.COLOR_BLACK)
  gfx.rect(4, 4, panel_w, 28, gfx.COLOR_WHITE)
  gfx.clip(5, 5, panel_w - 2, 26)
  gfx.text("coins " .. score .. "   bumps " .. hits, 8, 6, gfx.COLOR_YELLOW)
  -- A ticker that scrolls through the panel and is cut at its edges.
  local msg = "run right to the end of the level - jump the gaps!"
  local w = pomki.measure_text(msg)
  local x = 8 + panel_w - (pomki.elapsed * 30) % (w + panel_w)
  gfx.text(msg, x, 18, gfx.COLOR_LIGHT_GRAY)
  gfx.clip()
end

function _draw(dt)
  gfx.clear(gfx.COLOR_DARK_BLUE)
  -- Far hills scroll at half the camera's speed.
  gfx.camera(camera_x / 2, 0)
  for i = 0, 20 do gfx.circ_fill(i * 70, GROUND_Y + 10, 40, gfx.COLOR_DARK_PURPLE) end
  gfx.camera(camera_x, 0)
  draw_level()
  gfx.camera()
  draw_hud()
  if player.x >= LEVEL_W - TILE * 2 then
    local msg = "THE END"
    local w, h = pomki.measure_text(msg, 3)
    gfx.text(msg, (pomki.GAME_W - w) / 2, 60, gfx.COLOR_PEACH, 3)
  end
end
