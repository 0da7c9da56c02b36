---@meta
-- Pomki API stubs for lua-language-server.
-- Declarations only; this file is never executed by the runtime.

--------------------------------------------------------------------------------
-- Shapes and configuration
--------------------------------------------------------------------------------

---What `_config()` returns. Every field is optional; it is read once, when the game starts.
---@class Pomki.Config
---@field name? string Window title and export name (default: the project folder or script name).
---@field game_id? string Reverse-DNS id that names the save folder, e.g. "com.example.snake".
---@field icon? integer 1-based tile of sprites.png used as the window and app icon.
---@field game_width? number Width of the render target in pixels (default 320).
---@field game_height? number Height of the render target in pixels (default 180).
---@field sprite_size? integer Width and height of one sprite tile in pixels (default 16).
---@field pixel_perfect? boolean Scale the picture by whole numbers only (default false).

---An off-screen image made by gfx.canvas; released when nothing refers to it any more.
---@class Pomki.Canvas

---A point or vector: any table with numeric `x` and `y`.
---@class Pomki.Vec2
---@field x number
---@field y number

---A rectangle: top-left corner `x`, `y`, width `w`, height `h`.
---@class Pomki.Rect
---@field x number
---@field y number
---@field w number
---@field h number

---A circle: centre `x`, `y`, radius `r`.
---@class Pomki.Circ
---@field x number
---@field y number
---@field r number

--------------------------------------------------------------------------------
-- Callbacks (define these in main.lua)
--------------------------------------------------------------------------------

---Called once at start-up, after main.lua ran and before the window opens.
---@return Pomki.Config
function _config() end

---Called once before the first frame, and again on every reset (F5, Ctrl+R, pause menu).
function _init() end

---Called every frame before `_draw`, unless the game is paused or in a hitstop.
---@param dt number seconds since the last frame, scaled by slow motion
function _update(dt) end

---Called every frame to draw into the render target; the only place `gfx` drawing works.
---@param dt number seconds since the last frame (never scaled)
function _draw(dt) end

--------------------------------------------------------------------------------
-- gfx: drawing, palette, shaders
--------------------------------------------------------------------------------

---Drawing into the game's render target, the 16-colour palette and post-process shaders.
---The drawing functions work only inside `_draw`; elsewhere they raise "gfx.NAME can only be called from _draw".
---@class Pomki.Gfx
gfx = {}

---Palette index 0: black (0, 0, 0).
gfx.COLOR_BLACK = 0
---Palette index 1: dark blue (29, 43, 83).
gfx.COLOR_DARK_BLUE = 1
---Palette index 2: dark purple (126, 37, 83).
gfx.COLOR_DARK_PURPLE = 2
---Palette index 3: dark green (0, 135, 81).
gfx.COLOR_DARK_GREEN = 3
---Palette index 4: brown (171, 82, 54).
gfx.COLOR_BROWN = 4
---Palette index 5: dark gray (95, 87, 79).
gfx.COLOR_DARK_GRAY = 5
---Palette index 6: light gray (194, 195, 199).
gfx.COLOR_LIGHT_GRAY = 6
---Palette index 7: white (255, 241, 232).
gfx.COLOR_WHITE = 7
---Palette index 8: red (255, 0, 77).
gfx.COLOR_RED = 8
---Palette index 9: orange (255, 163, 0).
gfx.COLOR_ORANGE = 9
---Palette index 10: yellow (255, 236, 39).
gfx.COLOR_YELLOW = 10
---Palette index 11: green (0, 228, 54).
gfx.COLOR_GREEN = 11
---Palette index 12: blue (41, 173, 255).
gfx.COLOR_BLUE = 12
---Palette index 13: indigo (131, 118, 156).
gfx.COLOR_INDIGO = 13
---Palette index 14: pink (255, 119, 168).
gfx.COLOR_PINK = 14
---Palette index 15: peach (255, 204, 170).
gfx.COLOR_PEACH = 15

---Fills the whole screen with a palette colour (any other index gives magenta).
---@param color integer palette index 0..15
function gfx.clear(color) end

---Draws text in the built-in 12-pixel font; "\n" starts a line 14 pixels lower.
---With a scale, every font pixel becomes a scale-by-scale block (lines are 12 * scale + 2 apart).
---@param text string
---@param x number left edge
---@param y number top edge
---@param color integer palette index
---@param scale? integer whole size factor, 1 or more (default 1)
function gfx.text(text, x, y, color, scale) end

---Draws a one-pixel rectangle outline.
---@param x number
---@param y number
---@param w number
---@param h number
---@param color integer palette index
function gfx.rect(x, y, w, h, color) end

---Draws a filled rectangle.
---@param x number
---@param y number
---@param w number
---@param h number
---@param color integer palette index
function gfx.rect_fill(x, y, w, h, color) end

---Draws a circle outline around the centre (x, y).
---@param x number
---@param y number
---@param r number radius
---@param color integer palette index
function gfx.circ(x, y, r, color) end

---Draws a filled circle around the centre (x, y).
---@param x number
---@param y number
---@param r number radius
---@param color integer palette index
function gfx.circ_fill(x, y, r, color) end

---Draws a line between two points.
---@param x1 number
---@param y1 number
---@param x2 number
---@param y2 number
---@param color integer palette index
function gfx.line(x1, y1, x2, y2, color) end

---Sets one pixel.
---@param x number
---@param y number
---@param color integer palette index
function gfx.pixel(x, y, color) end

---Draws sprite tile `index` of sprites.png (1 = top-left, counting left to right, then down).
---@param index integer 1-based tile index
---@param x number
---@param y number
function gfx.spr(index, x, y) end

---Draws a sprite tile, optionally mirrored.
---@param index integer 1-based tile index
---@param x number
---@param y number
---@param flip_x boolean mirror left to right
---@param flip_y boolean mirror top to bottom
function gfx.spr_ex(index, x, y, flip_x, flip_y) end

---Draws a sprite tile turned clockwise by `angle` turns (0.25 is a quarter turn) and scaled,
---about an origin in tile pixels that lands on (x, y). Nearest-neighbour sampled.
---@param index integer 1-based tile index
---@param x number where the origin lands
---@param y number where the origin lands
---@param angle number turns, clockwise
---@param scale? number size factor above 0 (default 1)
---@param ox? number origin x in tile pixels (default the tile's centre)
---@param oy? number origin y in tile pixels (default the tile's centre)
function gfx.spr_rot(index, x, y, angle, scale, ox, oy) end

---Draws any rectangle of sprites.png at its own size.
---@param sx number source x in the sheet
---@param sy number source y in the sheet
---@param sw number source width
---@param sh number source height
---@param dx number destination x
---@param dy number destination y
function gfx.sspr(sx, sy, sw, sh, dx, dy) end

---Draws any rectangle of sprites.png stretched to (dw, dh), optionally mirrored.
---@param sx number source x in the sheet
---@param sy number source y in the sheet
---@param sw number source width
---@param sh number source height
---@param dx number destination x
---@param dy number destination y
---@param dw number destination width
---@param dh number destination height
---@param flip_x boolean mirror left to right
---@param flip_y boolean mirror top to bottom
function gfx.sspr_ex(sx, sy, sw, sh, dx, dy, dw, dh, flip_x, flip_y) end

---Draws a tile layer of a map (see map.load) with its top-left corner at (x, y), each tile as
---gfx.spr draws it, turned by the map's flip flags. Only the tiles on screen are drawn, so a big
---map costs what its visible part does; follows gfx.camera, gfx.clip, gfx.pal and gfx.transparent.
---@param m Pomki.MapValue a map from map.load
---@param layer string|integer the layer's name, or its place in m.layers
---@param x? number left edge (default 0)
---@param y? number top edge (default 0)
function gfx.map(m, layer, x, y) end

---Moves every later draw of this frame by (-x, -y): draw the world in world coordinates and
---set the camera to its top-left corner. Rounded to whole pixels; gfx.camera() resets.
---Starts at (0, 0) every frame.
---@param x? number camera left edge in the world
---@param y? number camera top edge in the world
function gfx.camera(x, y) end

---Limits every later draw of this frame to a rectangle of the screen (screen pixels, not moved
---by the camera); gfx.clip() draws on the whole screen again. Reset every frame.
---@param x? number
---@param y? number
---@param w? number
---@param h? number
function gfx.clip(x, y, w, h) end

---Later draws of this frame paint palette colour `to` wherever they would paint `from`: shapes and
---text by their colour, sprites by every sheet pixel of colour `from` (draw a red enemy blue from the
---same tile). gfx.pal() puts every colour back. Reset every frame.
---@param from? integer palette index as drawn or in the sheet
---@param to? integer palette index painted instead
function gfx.pal(from, to) end

---Sets whether sheet pixels of palette colour `color` are left out when sprites are drawn (none are
---by default; fully transparent pixels never draw). Reset every frame.
---@param color integer palette index
---@param hidden boolean true: not drawn
function gfx.transparent(color, hidden) end

---Makes a w by h off-screen image of palette pixels, all transparent, to draw into with gfx.draw_to
---and onto the screen with gfx.canvas_draw (lighting masks, minimaps, trails). Works from _init on;
---keep it in a variable, it lasts until nothing refers to it. Fails when the graphics driver does not
---allow that size.
---@param w integer width in pixels, 1 or more
---@param h integer height in pixels, 1 or more
---@return Pomki.Canvas
function gfx.canvas(w, h) end

---Sends the later draws of this _draw into `canvas` (in its own pixels; the camera, clip and palette
---swap stay as they are); gfx.draw_to() sends them to the screen again. Every frame ends on the screen.
---@param canvas? Pomki.Canvas nil: the screen
function gfx.draw_to(canvas) end

---Draws a canvas with its top-left corner at (x, y), as a sprite is drawn: moved by the camera, cut by
---the clip, repainted by gfx.pal and gfx.transparent; its transparent pixels are left out.
---@param canvas Pomki.Canvas not the one being drawn into
---@param x number
---@param y number
function gfx.canvas_draw(canvas, x, y) end

---Fills the whole canvas (whatever the clip) with a palette colour, or makes it transparent again
---when the colour is left out.
---@param canvas Pomki.Canvas
---@param color? integer palette index; nil: transparent
function gfx.canvas_clear(canvas, color) end

---Selects the post-process shader shaders/NAME.fs (with an optional NAME.vs); nil turns it off.
---Takes effect at the end of the frame.
---@param name? string shader name, or nil to clear
function gfx.shader_set(name) end

---Sends a uniform value to the active shader this frame: a number, or a table of 2, 3 or 4 numbers.
---@param name string uniform name in the shader
---@param value number|number[]
function gfx.shader_uniform(name, value) end

--------------------------------------------------------------------------------
-- sfx and music
--------------------------------------------------------------------------------

---Sound effects from sfx/*.wav, played by file stem.
---@class Pomki.Sfx
sfx = {}

---How one play of a sound sounds; every field is optional and out-of-range values clamp.
---@class Pomki.SfxOptions
---@field volume? number 0..1, times the player's sound volume (default 1)
---@field pitch? number 0.125..8; 2 is an octave up at twice the speed (default 1)
---@field pan? number -1 left .. 1 right (default 0)
---@field loop? boolean plays again at each end until sfx.stop (default false)

---Plays sfx/NAME.wav from its start on a voice of its own (up to 8 at once per sound; a
---ninth cuts the one started longest ago). Works from `_init` on, in every callback (at
---the top level of main.lua it raises "sfx.play can only be called from _init, _update or _draw").
---@param name string file stem, e.g. "jump" for sfx/jump.wav
---@param opts? Pomki.SfxOptions
---@return integer|nil handle for sfx.stop and sfx.playing; nil when the name is unknown
function sfx.play(name, opts) end

---Stops the voice a handle names; a finished, stopped or nil handle does nothing.
---@param handle integer|nil
function sfx.stop(handle) end

---Stops every sound effect.
function sfx.stop_all() end

---Whether the voice a handle names still plays (a looping one until stopped).
---@param handle integer|nil
---@return boolean
function sfx.playing(handle) end

---Music tracks from music/*.ogg, *.mp3 or *.wav, streamed one at a time.
---@class Pomki.Music
music = {}

---Starts a track once from the beginning, replacing the one playing; unknown names do nothing.
---@param name string file stem, e.g. "theme" for music/theme.ogg
function music.play(name) end

---Starts a track that repeats forever, replacing the one playing.
---@param name string file stem
function music.loop(name) end

---Stops the current track.
function music.stop() end

---Sets the game's music volume, multiplied with the player's music volume.
---@param v number 0..1 (clamped)
function music.volume(v) end

---Cross-fades to a track: it starts looping at silence and rises to full over `seconds` while
---the current one falls silent and stops. 0 seconds switches at once; the current track or an
---unknown name changes nothing.
---@param name string file stem
---@param seconds number
function music.fade_to(name, seconds) end

---The name of the track playing (also while the pause menu holds it), or nil.
---@return string|nil
function music.playing() end

--------------------------------------------------------------------------------
-- map: maps made in the Tiled map editor
--------------------------------------------------------------------------------

---An object of an object layer, in pixels as the map editor places it.
---@class Pomki.MapObject
---@field id integer
---@field name string
---@field type string the object's type (class in newer editor versions)
---@field x number
---@field y number
---@field w number
---@field h number
---@field rotation number degrees, clockwise
---@field visible boolean
---@field tile integer a tile object's tile (0 for other objects)
---@field properties table<string, any> custom properties by name

---A map from maps/NAME.tmj (or NAME.json). Fields of your own may be added.
---@class Pomki.MapValue
---@field name string
---@field width integer in tiles
---@field height integer in tiles
---@field tile_width integer in pixels
---@field tile_height integer in pixels
---@field layers string[] every tile and object layer's name, bottom first
---@field objects table<string, Pomki.MapObject[]> each object layer's objects by its name
---@field properties table<string, any> the map's custom properties

---Maps drawn in the Tiled map editor from sprites.png, saved as JSON in maps/.
---@class Pomki.Map
map = {}

---Reads maps/NAME.tmj, or maps/NAME.json, into a fresh map; raises naming the file and what is
---wrong or unsupported. Loading again gives a fresh copy.
---@param name string file stem, e.g. "level1" for maps/level1.tmj
---@return Pomki.MapValue
function map.load(name) end

---The tile at tile (x, y) of a tile layer, counted from 0 at the top left: its number as gfx.spr
---counts it (0 for empty, and outside the map), then its flips.
---@param m Pomki.MapValue
---@param layer string|integer the layer's name, or its place in m.layers
---@param x integer tile column from 0
---@param y integer tile row from 0
---@return integer tile
---@return boolean flip_x
---@return boolean flip_y
---@return boolean flip_d mirrored over the top-left to bottom-right diagonal (with the others: quarter turns)
function map.get(m, layer, x, y) end

---Changes the tile at tile (x, y) of this map (0 empties it); outside the map nothing changes.
---@param m Pomki.MapValue
---@param layer string|integer
---@param x integer
---@param y integer
---@param tile integer 0 to 268435455
---@param flip_x? boolean
---@param flip_y? boolean
---@param flip_d? boolean
function map.set(m, layer, x, y, tile, flip_x, flip_y, flip_d) end

--------------------------------------------------------------------------------
-- input: actions, mouse, raw keys
--------------------------------------------------------------------------------

---Seven actions bound to keyboard and gamepads (remappable in the pause menu), the mouse and raw keys.
---@class Pomki.Input
input = {}

---Action 1: Left arrow or A, d-pad left, left stick.
input.LEFT = 1
---Action 2: Right arrow or D, d-pad right, left stick.
input.RIGHT = 2
---Action 3: Up arrow or W, d-pad up, left stick.
input.UP = 3
---Action 4: Down arrow or S, d-pad down, left stick.
input.DOWN = 4
---Action 5: Z or J, south face button (A on Xbox), left shoulder.
input.BTN1 = 5
---Action 6: X or K, east face button (B on Xbox), right shoulder.
input.BTN2 = 6
---Action 7: C or L, north and west face buttons (Y and X on Xbox).
input.BTN3 = 7
---Mouse button 0: left.
input.MOUSE_LEFT = 0
---Mouse button 1: right.
input.MOUSE_RIGHT = 1
---What `input.last_source()` returns after keyboard input.
input.SOURCE_KEYBOARD = "keyboard"
---What `input.last_source()` returns after gamepad input.
input.SOURCE_GAMEPAD = "gamepad"
---`input.axis` of the left stick: x and y.
input.STICK_LEFT = "left"
---`input.axis` of the right stick: x and y.
input.STICK_RIGHT = "right"
---`input.axis` of the triggers: left and right, 0 to 1.
input.TRIGGERS = "triggers"
---Raw key code: the A key.
input.KEY_A = 65
---Raw key code: the B key.
input.KEY_B = 66
---Raw key code: the C key.
input.KEY_C = 67
---Raw key code: the D key.
input.KEY_D = 68
---Raw key code: the E key.
input.KEY_E = 69
---Raw key code: the F key.
input.KEY_F = 70
---Raw key code: the G key.
input.KEY_G = 71
---Raw key code: the H key.
input.KEY_H = 72
---Raw key code: the I key.
input.KEY_I = 73
---Raw key code: the J key.
input.KEY_J = 74
---Raw key code: the K key.
input.KEY_K = 75
---Raw key code: the L key.
input.KEY_L = 76
---Raw key code: the M key.
input.KEY_M = 77
---Raw key code: the N key.
input.KEY_N = 78
---Raw key code: the O key.
input.KEY_O = 79
---Raw key code: the P key.
input.KEY_P = 80
---Raw key code: the Q key.
input.KEY_Q = 81
---Raw key code: the R key.
input.KEY_R = 82
---Raw key code: the S key.
input.KEY_S = 83
---Raw key code: the T key.
input.KEY_T = 84
---Raw key code: the U key.
input.KEY_U = 85
---Raw key code: the V key.
input.KEY_V = 86
---Raw key code: the W key.
input.KEY_W = 87
---Raw key code: the X key.
input.KEY_X = 88
---Raw key code: the Y key.
input.KEY_Y = 89
---Raw key code: the Z key.
input.KEY_Z = 90
---Raw key code: the 0 key (top row).
input.KEY_0 = 48
---Raw key code: the 1 key (top row).
input.KEY_1 = 49
---Raw key code: the 2 key (top row).
input.KEY_2 = 50
---Raw key code: the 3 key (top row).
input.KEY_3 = 51
---Raw key code: the 4 key (top row).
input.KEY_4 = 52
---Raw key code: the 5 key (top row).
input.KEY_5 = 53
---Raw key code: the 6 key (top row).
input.KEY_6 = 54
---Raw key code: the 7 key (top row).
input.KEY_7 = 55
---Raw key code: the 8 key (top row).
input.KEY_8 = 56
---Raw key code: the 9 key (top row).
input.KEY_9 = 57
---Raw key code: F1.
input.KEY_F1 = 290
---Raw key code: F2.
input.KEY_F2 = 291
---Raw key code: F3.
input.KEY_F3 = 292
---Raw key code: F4.
input.KEY_F4 = 293
---Raw key code: F5.
input.KEY_F5 = 294
---Raw key code: F6.
input.KEY_F6 = 295
---Raw key code: F7.
input.KEY_F7 = 296
---Raw key code: F8.
input.KEY_F8 = 297
---Raw key code: F9.
input.KEY_F9 = 298
---Raw key code: F10.
input.KEY_F10 = 299
---Raw key code: F11.
input.KEY_F11 = 300
---Raw key code: F12.
input.KEY_F12 = 301
---Raw key code: Space.
input.KEY_SPACE = 32
---Raw key code: Enter.
input.KEY_ENTER = 257
---Raw key code: Escape (also opens the pause menu).
input.KEY_ESCAPE = 256
---Raw key code: Tab.
input.KEY_TAB = 258
---Raw key code: Backspace.
input.KEY_BACKSPACE = 259
---Raw key code: Delete.
input.KEY_DELETE = 261
---Raw key code: Left arrow.
input.KEY_LEFT = 263
---Raw key code: Right arrow.
input.KEY_RIGHT = 262
---Raw key code: Up arrow.
input.KEY_UP = 265
---Raw key code: Down arrow.
input.KEY_DOWN = 264
---Raw key code: Left Shift.
input.KEY_LSHIFT = 340
---Raw key code: Right Shift.
input.KEY_RSHIFT = 344
---Raw key code: Left Control.
input.KEY_LCTRL = 341
---Raw key code: Right Control.
input.KEY_RCTRL = 345
---Raw key code: Left Alt.
input.KEY_LALT = 342
---Raw key code: Right Alt.
input.KEY_RALT = 346
---Raw key code: ` (grave accent, left of 1).
input.KEY_BACKTICK = 96
---Raw key code: -.
input.KEY_MINUS = 45
---Raw key code: =.
input.KEY_EQUAL = 61
---Raw key code: [.
input.KEY_LBRACKET = 91
---Raw key code: ].
input.KEY_RBRACKET = 93
---Raw key code: \.
input.KEY_BACKSLASH = 92
---Raw key code: ;.
input.KEY_SEMICOLON = 59
---Raw key code: '.
input.KEY_APOSTROPHE = 39
---Raw key code: ,.
input.KEY_COMMA = 44
---Raw key code: ..
input.KEY_PERIOD = 46
---Raw key code: /.
input.KEY_SLASH = 47
---Raw key code: Insert.
input.KEY_INSERT = 260
---Raw key code: Page Up.
input.KEY_PAGEUP = 266
---Raw key code: Page Down.
input.KEY_PAGEDOWN = 267
---Raw key code: Home.
input.KEY_HOME = 268
---Raw key code: End.
input.KEY_END = 269

---True in the frame the action went down (for one player, or anyone's devices without `player`).
---@param action integer input.LEFT .. input.BTN3
---@param player? integer 1..4: pad n is player n, the keyboard is player 1
---@return boolean
function input.pressed(action, player) end

---True while the action is held (for one player, or on any device without `player`).
---@param action integer
---@param player? integer 1..4
---@return boolean
function input.held(action, player) end

---True in the frame the action went up (for one player, or on any device without `player`).
---@param action integer
---@param player? integer 1..4
---@return boolean
function input.released(action, player) end

---A pair of gamepad axes past the dead zone: a stick's x, y (-1..1, negative left/up) or the triggers (0..1).
---Without `player`, each axis as the pad pushed furthest along it reads it. 0, 0 without a pad.
---@param stick "left"|"right"|"triggers" input.STICK_LEFT, input.STICK_RIGHT or input.TRIGGERS
---@param player? integer 1..4
---@return number x
---@return number y
function input.axis(stick, player) end

---A connected gamepad as `input.pads()` lists it.
---@class Pomki.Pad
---@field player integer 1..4, the number the other input functions take
---@field name string|nil the name the system reports
---@field family "Xbox"|"PlayStation"|"Nintendo"

---The connected gamepads in player order.
---@return Pomki.Pad[]
function input.pads() end

---Label of the action's main binding for the device in use ("Z", "A", "Cross", "Space", ","...), for prompts.
---@param action integer
---@return string? label
function input.mapping_for(action) end

---Which device the player used last: "keyboard" or "gamepad".
---@return "keyboard"|"gamepad"
function input.last_source() end

---Cursor position in game pixels (outside 0..GAME_W-1 over the letterbox bars).
---@return integer x
---@return integer y
function input.mouse() end

---Mouse wheel movement this frame: y is 1 per notch rolled up (away from you), -1 down; x scrolls sideways. 0, 0 when still.
---@return number x
---@return number y
function input.wheel() end

---True while the mouse button is held.
---@param button integer input.MOUSE_LEFT or input.MOUSE_RIGHT
---@return boolean
function input.mouse_held(button) end

---True in the frame the mouse button went down.
---@param button integer
---@return boolean
function input.mouse_pressed(button) end

---True in the frame the mouse button went up.
---@param button integer
---@return boolean
function input.mouse_released(button) end

---True while the raw key is held (ignores remapping and gamepads).
---@param key integer an input.KEY_* constant
---@return boolean
function input.key_held(key) end

---True in the frame the raw key went down.
---@param key integer an input.KEY_* constant
---@return boolean
function input.key_pressed(key) end

---True in the frame the raw key went up.
---@param key integer an input.KEY_* constant
---@return boolean
function input.key_released(key) end

---The characters typed this frame as UTF-8 ("" when none), key repeats included. Backspace and Enter are keys, not text.
---@return string
function input.text() end

---Shows or hides the system mouse cursor over the window.
---@param visible boolean
function input.set_mouse_visible(visible) end

---Whether the cursor was last set visible (initially true).
---@return boolean
function input.mouse_visible() end

--------------------------------------------------------------------------------
-- pomki: the engine table
--------------------------------------------------------------------------------

---Game size, timing, text measuring and save data.
---@class Pomki
pomki = {}

---Width of the render target in pixels, a float (320.0 unless `_config` sets `game_width`).
pomki.GAME_W = 320.0
---Height of the render target in pixels, a float (180.0 unless `_config` sets `game_height`).
pomki.GAME_H = 180.0
---Width and height of one sprite tile in pixels (16 unless `_config` sets `sprite_size`).
pomki.SPRITE_SIZE = 16
---True under `pomki dev`, false under `pomki run`, in bundles and in exported games.
pomki.IS_DEV = false
---Seconds since the game started; not reset by F5.
pomki.elapsed = 0.0

---Size of a text in the built-in font, in pixels, as gfx.text draws it at that scale.
---@param text string
---@param scale? integer whole size factor, 1 or more (default 1)
---@return integer width
---@return integer height
function pomki.measure_text(text, scale) end

---Stores a table as the game's save data (save.json in the per-game data folder).
---@param t table strings, numbers, booleans and nested tables
function pomki.save(t) end

---Returns the saved table, or nil when nothing was saved yet.
---@return table|nil
function pomki.load() end

---The bytes of a file under the project's data/ folder, as a string ("data/levels.json").
---Raises for a missing file, a path outside data/ or a name starting with ".".
---@param path string
---@return string
function pomki.read_file(path) end

---The paths of every file under the project's data/ folder, in folders too, sorted
---({ "data/levels.json", "data/world/1.txt" }); names starting with "." are left out.
---@return string[]
function pomki.data_files() end

--------------------------------------------------------------------------------
-- effect: screen effects
--------------------------------------------------------------------------------

---Hitstop, screen shake, flash and slow motion, applied by the engine every frame.
effect = {}

---Freezes `_update` for `time` seconds (`_draw` still runs); the longer request wins.
---@param time number seconds
function effect.hitstop(time) end

---Shakes the picture by up to `intensity` game pixels, fading out over `time` seconds.
---@param time number seconds
---@param intensity number largest offset in pixels
function effect.screen_shake(time, intensity) end

---Tints the whole game picture with a palette colour, fading out over `time` seconds.
---@param time number seconds
---@param color integer palette index
function effect.flash(time, color) end

---Multiplies the `dt` given to `_update` by `scale` for `time` seconds.
---@param time number seconds
---@param scale number 0.5 is half speed, 0 freezes, 2 is double speed
function effect.slow_mo(time, scale) end

--------------------------------------------------------------------------------
-- util: math and geometry helpers
--------------------------------------------------------------------------------

---Math, vector and overlap helpers, available from the first line of main.lua.
---@class Pomki.Util
util = {}

---`v` limited to `lo`..`hi`.
---@param v number
---@param lo number
---@param hi number
---@return number
function util.clamp(v, lo, hi) end

---1 for positive, -1 for negative, 0 otherwise.
---@param v number
---@return integer
function util.sign(v) end

---Nearest whole number, halves rounded up (2.5 gives 3, -2.5 gives -2).
---@param v number
---@return integer
function util.round(v) end

---Moves `current` toward `target` by at most `max_delta`, never past it.
---@param current number
---@param target number
---@param max_delta number
---@return number
function util.approach(current, target, max_delta) end

---Linear interpolation from `a` to `b`; `t` is not clamped.
---@param a number
---@param b number
---@param t number
---@return number
function util.lerp(a, b, t) end

---`v` wrapped into [lo, hi) (-1 wrapped into 0..4 gives 3).
---@param v number
---@param lo number
---@param hi number
---@return number
function util.wrap(v, lo, hi) end

---Blinks: true for 1/hz seconds, then false for 1/hz seconds, starting true at t = 0.
---@param t number time in seconds, e.g. pomki.elapsed
---@param hz number
---@return boolean
function util.flash(t, hz) end

---The value a JSON text holds: objects and arrays become tables, null the null value of pomki.load.
---Raises with the line and column of the first error.
---@param text string
---@return any
function util.json_decode(text) end

---A value as one line of JSON: tables (a sequence is an array), strings, numbers, booleans.
---@param value any
---@return string
function util.json_encode(value) end

---A new vector of length 1 in the direction of `v` (zero stays zero).
---@param v Pomki.Vec2
---@return Pomki.Vec2
function util.vec_normalize(v) end

---Distance between two points.
---@param a Pomki.Vec2
---@param b Pomki.Vec2
---@return number
function util.vec_dist(a, b) end

---Squared distance between two points (cheaper; compare against r * r).
---@param a Pomki.Vec2
---@param b Pomki.Vec2
---@return number
function util.vec_dist_sq(a, b) end

---A vector of length `len` (default 1) pointing at `angle` radians.
---@param angle number radians
---@param len? number
---@return Pomki.Vec2
function util.vec_from_angle(angle, len) end

---True when `p` is inside `r` (left and top edges inside, right and bottom outside).
---@param p Pomki.Vec2
---@param r Pomki.Rect
---@return boolean
function util.point_in_rect(p, r) end

---True when `p` is strictly inside the circle.
---@param p Pomki.Vec2
---@param c Pomki.Circ
---@return boolean
function util.point_in_circ(p, c) end

---True when two rectangles overlap (touching edges do not count).
---@param a Pomki.Rect
---@param b Pomki.Rect
---@return boolean
function util.rect_overlap(a, b) end

---True when two circles overlap (touching does not count).
---@param a Pomki.Circ
---@param b Pomki.Circ
---@return boolean
function util.circ_overlap(a, b) end

---True when a circle and a rectangle overlap.
---@param c Pomki.Circ
---@param r Pomki.Rect
---@return boolean
function util.circ_rect_overlap(c, r) end
