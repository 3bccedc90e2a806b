-- Score writes: a random seeded player raises (or keeps) their best on "global".
local tokens = {}
function init(args)
  for line in io.lines(args[1]) do tokens[#tokens + 1] = line:match("^%S+") end
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
end
function request()
  local body = '{"score":' .. math.random(0, 6000) .. '}'
  return wrk.format("POST", "/v1/leaderboard/global",
    {["Authorization"] = "Bearer " .. tokens[math.random(#tokens)], ["Content-Type"] = "application/json"}, body)
end
