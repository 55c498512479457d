-- The seq_sum shape in Lua 5.4, for comparison: a table of n integers
-- built one by one, then walked and summed. n from the command line.
local n = tonumber(arg[1]) or 1000000
local t = {}
for i = 1, n do t[i] = i end
local sum = 0
for i = 1, #t do sum = sum + t[i] end
assert(#t == n and sum == n * (n + 1) // 2)
print(sum)
