function bench(n)
    local s = 0
    for i = 0, n - 1 do
        s = s + i * 3 % 7
    end
    return s
end
