function bench(n)
    local count = 0
    for y = 0, n - 1 do
        local ci = 2.0 * y / n - 1.0
        for x = 0, n - 1 do
            local cr = 2.0 * x / n - 1.5
            local zr, zi = 0.0, 0.0
            local i = 0
            while i < 50 and zr * zr + zi * zi < 4.0 do
                local t = zr * zr - zi * zi + cr
                zi = 2.0 * zr * zi + ci
                zr = t
                i = i + 1
            end
            if i == 50 then count = count + 1 end
        end
    end
    return count
end
