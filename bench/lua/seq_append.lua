-- Sequence built by appends (bench/shapes/seq_append.miv): N elements
-- appended one by one to an empty table; its size is checked.
local n = tonumber(arg[1]) or 1000000
local s = {}
for i = 1, n do s[#s + 1] = i end
assert(#s == n)
