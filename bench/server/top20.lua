-- Top-20 reads of "global", each as a different seeded player.
local tokens = {}
function init(args)
  for line in io.lines(args[1]) do tokens[#tokens + 1] = line:match("^%S+") end
end
function request()
  return wrk.format("GET", "/v1/leaderboard/global?limit=20",
    {["Authorization"] = "Bearer " .. tokens[math.random(#tokens)]})
end
