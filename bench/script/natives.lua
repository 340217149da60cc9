function bench(n)
    local abs = math.abs
    local s = 0
    for i = 0, n - 1 do s = s + abs(3 - i % 7) end
    return s
end
