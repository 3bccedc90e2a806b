-- Score writes as players finish levels: each write raises a seeded player's best by 1-3 stars,
-- so every one changes the record and moves it in the ranking (the costly path). Raises start above
-- the 6000 of the random writes that run before. Each wrk thread owns its own share of the
-- players, so its raises are the only ones they get.
-- Arguments: TOKENS_FILE THREADS (the same count as wrk's -t) [PAUSE_MS]: with a pause, each
-- connection waits that long after an answer before its next write (players who think), which
-- holds the rate below what the server can take, so latency is measured at that rate.
local count, tokens, scores = 0, {}, {}
function setup(thread)
  thread:set("id", count)
  count = count + 1
end
function init(args)
  local threads, k = tonumber(args[2]), 0
  for line in io.lines(args[1]) do
    local token, score = line:match("^(%S+) (%d+)$")
    if k % threads == id then
      tokens[#tokens + 1] = token
      scores[#scores + 1] = tonumber(score) + 6001  -- above any random write's 0-6000
    end
    k = k + 1
  end
  math.randomseed(os.time() + id)
  pause = tonumber(args[3])
end
function delay()
  return pause or 0
end
function request()
  local i = math.random(#tokens)
  scores[i] = scores[i] + math.random(1, 3)
  return wrk.format("POST", "/v1/leaderboard/global",
    {["Authorization"] = "Bearer " .. tokens[i], ["Content-Type"] = "application/json"},
    '{"score":' .. scores[i] .. '}')
end
