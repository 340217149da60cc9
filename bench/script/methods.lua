local Counter = {}
Counter.__index = Counter
function Counter:add(d) self.value = self.value + d end
function bench(n)
    local c = setmetatable({value = 0}, Counter)
    for i = 0, n - 1 do c:add(i % 3) end
    return c.value
end
