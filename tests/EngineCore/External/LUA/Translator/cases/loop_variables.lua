for i = 1, 10 do
  i = i + 2
  print("skipping", i)
end
print((pcall(function() for i = 1, 3 do i = {} end end)))
print((pcall(function() for i = 1, {} do end end)))
for i = "1", "2", "1" do print("text", i) end
for i = 3, 1 do print("never") end
for i = 1, 0, -0.5 do end

local shared = {}
for i = 1, 3 do
  local own = i * 10
  shared[i] = function() return i, own end
  if i == 3 then break end
end
print(shared[1]())
print(shared[3]())

local peek
local function count(limit, at)
  if peek then print("generator sees", peek()) end
  if at < limit then return at + 1, "a", "b", "c", "d" end
end
for k, a, b, c, d in count, 5, 0 do
  peek = function() return k, d end
  k = k + 1
  print(k, a, b, c, d)
end
for k in function(_, k) if k == nil then return false end end do print("false goes on", k) end

local n, getters = 0, {}
while n < 3 and (n ~= 7 or getters.x) do
  n = n + 1
  local copy = n
  getters[n] = function() copy = copy + 1 return copy end
end
repeat
  local last = n
  getters[n + 3] = function() return last end
  n = n - 1
until n == 0
print(getters[1](), getters[1](), getters[2](), getters[4](), getters[6]())

local realNext = next
next = function() print("the global next") end
for k in { 1 } do end
next = realNext
local a, b = nil, false
print(a or b, a and 1, not a == b, (a or 2) * 3, 1 < 2, b == nil or "x" .. 1 .. "y")
