-- Snake: eat apples, grow, don't bite yourself. Arrow keys or WASD / d-pad to steer,
-- Z or Enter to start again. The best score is kept in the save data.

local CELL = 8
local COLS, ROWS = 40, 20
local TOP = 20 -- the score bar above the board

function _config()
  return { name = "Snake", game_id = "com.pomkiengine.snake", sprite_size = CELL }
end

local snake, dir, next_dir, apple, score, best, timer, step, alive

local function place_apple()
  while true do
    local x, y = math.random(0, COLS - 1), math.random(0, ROWS - 1)
    local free = true
    for _, p in ipairs(snake) do
      if p.x == x and p.y == y then free = false break end
    end
    if free then apple = { x = x, y = y } return end
  end
end

local function restart()
  snake = { { x = 10, y = 10 }, { x = 9, y = 10 }, { x = 8, y = 10 } }
  dir, next_dir = { x = 1, y = 0 }, { x = 1, y = 0 }
  score, timer, step, alive = 0, 0, 0.12, true
  place_apple()
  music.loop("theme")
end

function _init()
  local saved = pomki.load()
  best = saved and saved.best or 0
  restart()
end

local function steer()
  local turns = {
    { input.LEFT, -1, 0 }, { input.RIGHT, 1, 0 }, { input.UP, 0, -1 }, { input.DOWN, 0, 1 },
  }
  for _, t in ipairs(turns) do
    -- never turn straight back into the neck
    if input.pressed(t[1]) and (t[2] ~= -dir.x or t[3] ~= -dir.y) then
      next_dir = { x = t[2], y = t[3] }
    end
  end
end

local function die()
  alive = false
  sfx.play("die")
  music.stop()
  if score > best then
    best = score
    pomki.save({ best = best })
  end
end

local function advance()
  dir = next_dir
  local head = snake[1]
  local nx, ny = (head.x + dir.x) % COLS, (head.y + dir.y) % ROWS
  for i = 1, #snake - 1 do
    if snake[i].x == nx and snake[i].y == ny then return die() end
  end
  table.insert(snake, 1, { x = nx, y = ny })
  if nx == apple.x and ny == apple.y then
    score += 1
    step = math.max(0.05, step * 0.95)
    sfx.play("eat")
    place_apple()
  else
    table.remove(snake)
  end
end

function _update(dt)
  if not alive then
    if input.pressed(input.BTN1) then restart() end
    return
  end
  steer()
  timer += dt
  while timer >= step and alive do
    timer -= step
    advance()
  end
end

function _draw(dt)
  gfx.clear(gfx.COLOR_DARK_BLUE)
  gfx.rect_fill(0, 0, pomki.GAME_W, TOP - 2, gfx.COLOR_BLACK)
  gfx.text("SCORE " .. score, 4, 4, gfx.COLOR_WHITE)
  local best_text = "BEST " .. best
  gfx.text(best_text, pomki.GAME_W - 4 - pomki.measure_text(best_text), 4, gfx.COLOR_YELLOW)
  gfx.spr(1, apple.x * CELL, TOP + apple.y * CELL)
  for i, p in ipairs(snake) do
    local colour = i == 1 and gfx.COLOR_GREEN or gfx.COLOR_DARK_GREEN
    gfx.rect_fill(p.x * CELL, TOP + p.y * CELL, CELL - 1, CELL - 1, colour)
  end
  if not alive then
    local msg = "GAME OVER - press " .. (input.mapping_for(input.BTN1) or "Z")
    local w, h = pomki.measure_text(msg)
    gfx.rect_fill((pomki.GAME_W - w) / 2 - 4, 84, w + 8, h + 8, gfx.COLOR_BLACK)
    gfx.text(msg, (pomki.GAME_W - w) / 2, 88, gfx.COLOR_RED)
  end
end
