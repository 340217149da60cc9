/* An on-screen console view for tests: keeps every line the console prints with its colour
 * slot, counts clears, and holds a history that the test fills or reads.
 */

#pragma once

#include "engine/ConsoleView.h"
#include "math/Vec4.h"

#include <string>
#include <utility>
#include <vector>

class ConsoleLines : public ConsoleView {
public:
    void addLine(const char *text, int color) override { lines.emplace_back(text, color); }
    void clearLines() override { clears++; }
    const char *getPrompt() const override { return prompt.c_str(); }

    void addHistory(const char *line) override { history.emplace_back(line); }
    int getNumHistory() const override { return int(history.size()); }
    const char *getHistory(int num) const override { return history[size_t(num)].c_str(); }

    void setColor(int color, const vec4 &value) override { colors[color] = value; }
    void setPrompt(const char *text) override { prompt = text ? text : ""; }
    void setLock(int value) override { lock = value; }
    int getLock() const override { return lock; }
    void setActivity(int value) override { activity = value; }
    int getActivity() const override { return activity; }

    // Every line printed in the colour, joined.
    std::string text(int color) const {
        std::string joined;
        for (const auto &[line, slot] : lines) {
            if (slot == color)
                joined += line;
        }
        return joined;
    }

    std::vector<std::pair<std::string, int>> lines;
    std::vector<std::string> history;
    int clears = 0;
    std::string prompt = "test>";
    vec4 colors[5] = {};
    int lock = 0;
    int activity = 0;
};
