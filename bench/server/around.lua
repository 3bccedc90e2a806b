-- A player's own rank, as the leaderboard screen asks for it on every visit: the record around
-- a random seeded player on "global" (the ranking's costliest read: the rank is counted).
local tokens = {}
function init(args)
  for line in io.lines(args[1]) do tokens[#tokens + 1] = line:match("^%S+") end
end
function request()
  return wrk.format("GET", "/v1/leaderboard/global/around?limit=1",
    {["Authorization"] = "Bearer " .. tokens[math.random(#tokens)]})
end
