function bench(n)
    local values = {}
    local x = 1
    for i = 1, n do
        x = (x * 75 + 74) % 65537
        values[i] = x
    end
    table.sort(values)
    return values[1] + values[math.floor(n / 2) + 1] * 3 + values[n] * 7 + values[math.floor(n / 3) + 1]
end
