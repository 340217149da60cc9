/* A null shader that has every parameter a test names and keeps the last value each one was
 * handed, as its element size and count. The graphics back ends send elements of one to four
 * words (and 3 x 3 or 4 x 4 matrices) only; an object that hands a longer value in one element
 * draws with that parameter unset, which sent() makes visible.
 */

#pragma once

#include "render/core/NULLShader.h"

#include <map>
#include <string>
#include <vector>

class ParameterShader : public NULLShader {
public:
    struct Value {
        int size = 0, count = 0;
        std::vector<float> words;
    };

    explicit ParameterShader(std::vector<std::string> names) : names(std::move(names)) {}

    using NULLShader::findParameter;
    using NULLShader::setParameterFloat;
    using NULLShader::setParameterFloatArray;
    int findParameter(const char *name) override {
        for (size_t i = 0; i < names.size(); i++) {
            if (names[i] == name)
                return int(i);
        }
        return -1;
    }
    int findParameter(const char *name, int) override { return findParameter(name); }
    void setParameterFloat(int index, const float *value, int size) override {
        setParameterFloatArray(index, value, size, 1);
    }
    void setParameterFloatArray(int index, const float *value, int size, int count) override {
        Value &kept = values[names.at(size_t(index))];
        kept = {size, count, std::vector<float>(value, value + size_t(size) * size_t(count))};
    }

    // The words of the parameter as a back end sends them: empty when it sends nothing.
    std::vector<float> sent(const std::string &name) const {
        auto found = values.find(name);
        if (found == values.end())
            return {};
        const Value &v = found->second;
        bool sendable = (v.size >= 1 && v.size <= 4) || v.size == 9 || v.size == 16;
        return sendable ? v.words : std::vector<float>{};
    }

private:
    std::vector<std::string> names;
    std::map<std::string, Value> values;
};
