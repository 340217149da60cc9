function bench(n)
    local table = {}
    for i = 0, n - 1 do table[i * 7] = i % 1000 end
    local s = 0
    for i = 0, n - 1 do s = s + table[i * 7] end
    return s
end
