-- The argument-checking wrapper factory: every engine function reaches
-- scripts through the function this chunk returns.
local type, select, error, format = type, select, error, string.format

return function(raw, name, ...)
  local n = select("#", ...)
  local types = { ... }
  return function(...)
    for i = 1, n do
      local want = types[i]
      if want ~= "any" then
        -- A missing argument counts as nil.
        local got = type((select(i, ...)))
        if got ~= want then
          error(format("bad argument #%d to '%s' (%s expected, got %s)", i, name, want, got), 2)
        end
      end
    end
    return raw(...)
  end
end
