-- Reads of one path, each as a random seeded player. Arguments: TOKENS_FILE THREADS PATH.
local tokens, path = {}, nil
function init(args)
  for line in io.lines(args[1]) do tokens[#tokens + 1] = line:match("^%S+") end
  path = args[3]
end
function request()
  return wrk.format("GET", path, {["Authorization"] = "Bearer " .. tokens[math.random(#tokens)]})
end
