-- A small sound board: fire the effects with the buttons, start and stop the music.
-- The sounds in sfx/ and music/ are synthesised by tests/fixtures/sound/make_sounds.py.

local pads = {
  { action = input.BTN1, name = "jump", color = gfx.COLOR_GREEN },
  { action = input.BTN2, name = "coin", color = gfx.COLOR_YELLOW },
  { action = input.BTN3, name = "hit", color = gfx.COLOR_RED },
}

function _init()
  flashes = { 0, 0, 0 }
  playing = "theme"
  music.loop("theme")
end

function _update(dt)
  for i, pad in ipairs(pads) do
    if input.pressed(pad.action) then
      sfx.play(pad.name)
      flashes[i] = 0.2
    end
    flashes[i] = math.max(0, flashes[i] - dt)
  end
  if input.pressed(input.UP) then
    music.loop("theme")
    playing = "theme (looping)"
  elseif input.pressed(input.LEFT) then
    music.play("blip")
    playing = "blip (once)"
  elseif input.pressed(input.DOWN) then
    music.stop()
    playing = "-"
  end
end

function _draw()
  gfx.clear(gfx.COLOR_DARK_BLUE)
  gfx.text("SOUND BOARD", 8, 8, gfx.COLOR_WHITE)
  for i, pad in ipairs(pads) do
    local x = 16 + (i - 1) * 100
    if flashes[i] > 0 then
      gfx.rect_fill(x, 40, 88, 60, pad.color)
    else
      gfx.rect(x, 40, 88, 60, pad.color)
    end
    local label = input.mapping_for(pad.action) or "?"
    gfx.text(pad.name, x + 6, 46, gfx.COLOR_WHITE)
    gfx.text(label, x + 6, 80, gfx.COLOR_LIGHT_GRAY)
  end
  gfx.text("music: " .. playing, 8, 120, gfx.COLOR_PEACH)
  gfx.text("up: loop theme  left: blip once  down: stop", 8, 150, gfx.COLOR_LIGHT_GRAY)
end
