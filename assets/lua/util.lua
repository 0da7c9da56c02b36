-- Math and geometry helpers, available to every script as `util`.
local util = {}

local floor, sqrt, cos, sin = math.floor, math.sqrt, math.cos, math.sin
local type, error, format = type, error, string.format

local FIELDS = {
  vec = { "x", "y" },
  rect = { "x", "y", "w", "h" },
  circ = { "x", "y", "r" },
}

-- Level 3: the script line that called the util function.
local function check(fname, pos, v, shape)
  if type(v) ~= "table" then
    error(format("util.%s: arg %d must be a table, got %s", fname, pos, type(v)), 3)
  end
  for _, field in ipairs(FIELDS[shape]) do
    if type(v[field]) ~= "number" then
      error(format("util.%s: arg %d table missing or non-numeric field '%s'", fname, pos, field), 3)
    end
  end
end

function util.clamp(v, lo, hi)
  if v < lo then return lo end
  if v > hi then return hi end
  return v
end

function util.sign(v)
  if v > 0 then return 1 end
  if v < 0 then return -1 end
  return 0
end

function util.round(v)
  return floor(v + 0.5)
end

function util.approach(current, target, max_delta)
  if current < target then
    local v = current + max_delta
    if v < target then return v end
    return target
  elseif current > target then
    local v = current - max_delta
    if v > target then return v end
    return target
  end
  return current
end

function util.lerp(a, b, t)
  return a + (b - a) * t
end

function util.wrap(v, lo, hi)
  return ((v - lo) % (hi - lo)) + lo
end

function util.flash(t, hz)
  return floor(t * hz) % 2 == 0
end

function util.vec_normalize(v)
  check("vec_normalize", 1, v, "vec")
  local len = sqrt(v.x * v.x + v.y * v.y)
  if len == 0 then return { x = 0, y = 0 } end
  return { x = v.x / len, y = v.y / len }
end

function util.vec_dist_sq(a, b)
  check("vec_dist_sq", 1, a, "vec")
  check("vec_dist_sq", 2, b, "vec")
  local dx, dy = b.x - a.x, b.y - a.y
  return dx * dx + dy * dy
end

function util.vec_dist(a, b)
  check("vec_dist", 1, a, "vec")
  check("vec_dist", 2, b, "vec")
  local dx, dy = b.x - a.x, b.y - a.y
  return sqrt(dx * dx + dy * dy)
end

function util.vec_from_angle(angle, len)
  len = len or 1
  return { x = cos(angle) * len, y = sin(angle) * len }
end

function util.point_in_rect(p, r)
  check("point_in_rect", 1, p, "vec")
  check("point_in_rect", 2, r, "rect")
  return r.x <= p.x and p.x < r.x + r.w and r.y <= p.y and p.y < r.y + r.h
end

function util.point_in_circ(p, c)
  check("point_in_circ", 1, p, "vec")
  check("point_in_circ", 2, c, "circ")
  local dx, dy = p.x - c.x, p.y - c.y
  return dx * dx + dy * dy < c.r * c.r
end

function util.rect_overlap(a, b)
  check("rect_overlap", 1, a, "rect")
  check("rect_overlap", 2, b, "rect")
  return a.x < b.x + b.w and b.x < a.x + a.w and a.y < b.y + b.h and b.y < a.y + a.h
end

function util.circ_overlap(a, b)
  check("circ_overlap", 1, a, "circ")
  check("circ_overlap", 2, b, "circ")
  local dx, dy = a.x - b.x, a.y - b.y
  local rr = a.r + b.r
  return dx * dx + dy * dy < rr * rr
end

function util.circ_rect_overlap(c, r)
  check("circ_rect_overlap", 1, c, "circ")
  check("circ_rect_overlap", 2, r, "rect")
  -- Looked up at call time, so a script's replacement of util.clamp applies.
  local px = util.clamp(c.x, r.x, r.x + r.w)
  local py = util.clamp(c.y, r.y, r.y + r.h)
  local dx, dy = c.x - px, c.y - py
  return dx * dx + dy * dy < c.r * c.r
end

return util
