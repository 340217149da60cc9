// Reproducible random bytes for the tests: the same size and seed give the same bytes.
#pragma once

#include <random>
#include <string>

inline std::string randomBytes(int size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    return bytes;
}
