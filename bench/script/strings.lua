-- Lua's linear way to build a string: the pieces appended to a table, joined once.
function bench(n)
    local parts = {}
    for i = 0, n - 1 do parts[#parts + 1] = tostring(i % 10) end
    return table.concat(parts)
end
