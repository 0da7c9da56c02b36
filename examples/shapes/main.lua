-- Shapes: a tour of the drawing functions. Shapes, text and sprites move on
-- their own; press Z (BTN1) to scatter the balls again.
-- sprites.png is drawn by make_sprites.py beside this file.

local W, H = 320, 180
local balls, stars = {}, {}
local walker = { x = 40, dir = 1 }
local t = 0

local function scatter()
  balls = {}
  for i = 1, 6 do
    balls[i] = {
      x = math.random(20, W - 36), y = math.random(30, 100),
      vx = math.random(-60, 60), vy = math.random(-40, 40),
      sprite = (i % 3 == 0) and 2 or 1, -- balls and coins
    }
  end
end

function _init()
  W, H = pomki.GAME_W, pomki.GAME_H
  for i = 1, 40 do stars[i] = { x = math.random(0, W - 1), y = math.random(0, H - 1), c = math.random(5, 7) } end
  scatter()
end

function _update(dt)
  t += dt
  if input.pressed(input.BTN1) then scatter() end
  for _, b in ipairs(balls) do
    b.x += b.vx * dt
    b.y += b.vy * dt
    if b.x < 8 or b.x > W - 24 then b.vx = -b.vx end
    if b.y < 24 or b.y > H - 60 then b.vy = -b.vy end
  end
  walker.x += walker.dir * 30 * dt
  if walker.x > W - 24 then walker.dir = -1 elseif walker.x < 8 then walker.dir = 1 end
end

local function centred_text(s, y, color)
  local w = pomki.measure_text(s)
  gfx.text(s, (W - w) / 2, y, color)
end

function _draw(dt)
  gfx.clear(gfx.COLOR_DARK_BLUE)

  -- a twinkling background of single pixels
  for i, s in ipairs(stars) do
    if (math.floor(t * 4) + i) % 7 ~= 0 then gfx.pixel(s.x, s.y, s.c) end
  end

  -- frame and title
  gfx.rect(2, 2, W - 4, H - 4, gfx.COLOR_LIGHT_GRAY)
  centred_text("SHAPES, TEXT & SPRITES", 6, gfx.COLOR_YELLOW)

  -- a clock: circle outline, filled centre, a turning hand
  local cx, cy, r = W - 40, 50, 18
  gfx.circ(cx, cy, r, gfx.COLOR_WHITE)
  gfx.line(cx, cy, cx + math.cos(t) * (r - 3), cy + math.sin(t) * (r - 3), gfx.COLOR_ORANGE)
  gfx.circ_fill(cx, cy, 2, gfx.COLOR_RED)

  -- the ground: a row of brick tiles
  for x = 0, W - 1, 16 do gfx.spr(8, x, H - 44) end

  -- the walker turns around by mirroring its tile
  gfx.spr_ex(4, walker.x, H - 60, walker.dir < 0, false)
  gfx.spr(5, 60, H - 60)
  gfx.spr(5, 200, H - 60)

  -- bouncing balls and coins
  for _, b in ipairs(balls) do gfx.spr(b.sprite, b.x, b.y) end

  -- a pulsing heart: the heart tile stretched by sspr_ex, a star cut out by sspr
  local s = 24 + math.sin(t * 3) * 6
  gfx.sspr_ex(32, 0, 16, 16, 24 - s / 2, 50 - s / 2, s, s, false, false)
  gfx.sspr(16, 16, 16, 16, 16, 76)

  -- the palette, one swatch per colour, with its index
  local sw = (W - 16) / 16
  for c = 0, 15 do
    local x = 8 + c * sw
    gfx.rect_fill(x, H - 28, sw - 2, 10, c)
    gfx.rect(x, H - 28, sw - 2, 10, gfx.COLOR_BLACK)
  end
  centred_text("Z: scatter", H - 16, gfx.COLOR_PEACH)
end
