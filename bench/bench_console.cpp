// Printing into the on-screen console: 10,000 lines of 80 characters, each printed with its
// line feed through addLine on the main thread (decoding, glyph advances, line breaking, the
// layout and the scroll to the bottom), on the null back end's GUI whose default font is
// DejaVu Sans Mono, at 16 pixels in a 1920 x 1080 window. The peer appends the same text,
// decoded, to a std::vector<std::u32string> and sums each character's advance in the same
// font.

#include "engine/WidgetConsole.h"
#include "gui/Font.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CONSOLE_LINES = 10000;
constexpr int CONSOLE_SIZE = 16;
constexpr const char *CONSOLE_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A skin directory whose "font.ttf" is the font, so that the GUI's default font is it.
std::string consoleSkin() {
    static std::string path = [] {
        char pattern[] = "/tmp/bench_console_XXXXXX";
        std::string dir = mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("./");
        symlink(CONSOLE_FONT, (dir + "font.ttf").c_str());
        return dir;
    }();
    return path;
}

// 80 characters with blanks and commas, as a log line looks, then a line feed.
std::string consoleLine(int num) {
    std::string line = "line " + std::to_string(num) + ": ";
    while (line.size() < 80)
        line += "value, other ";
    line.resize(80);
    return line + "\n";
}

void BM_ConsoleAddLine(benchmark::State &state) {
    NULLGui gui(consoleSkin().c_str());
    gui.setSize(1920, 1080);
    WidgetConsole console(&gui, nullptr, CONSOLE_SIZE);
    std::vector<std::string> lines;
    for (int i = 0; i < CONSOLE_LINES; i++)
        lines.push_back(consoleLine(i));
    for (auto _ : state) {
        console.clearLines();
        for (const std::string &line : lines)
            console.addLine(line.c_str(), ConsoleView::COLOR_MESSAGE);
        benchmark::DoNotOptimize(console.getNumLines());
    }
    state.SetItemsProcessed(state.iterations() * CONSOLE_LINES);
}
BENCHMARK(BM_ConsoleAddLine)->Unit(benchmark::kMillisecond);

void BM_VectorU32StringAppend(benchmark::State &state) {
    NULLGui gui(consoleSkin().c_str());
    Font *font = gui.getFont();
    std::vector<std::string> lines;
    for (int i = 0; i < CONSOLE_LINES; i++)
        lines.push_back(consoleLine(i));
    for (auto _ : state) {
        std::vector<std::u32string> text(1);
        std::vector<int> widths(1, 0);
        for (const std::string &line : lines) {
            for (const char *s = line.c_str(); *s;) {
                unsigned int code;
                s += String::utf8ToUnicode(s, code);
                if (code == '\n') {
                    text.emplace_back();
                    widths.push_back(0);
                    continue;
                }
                text.back() += char32_t(code);
                widths.back() += font->getWidth(CONSOLE_SIZE, code);
            }
        }
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(widths.data());
    }
    state.SetItemsProcessed(state.iterations() * CONSOLE_LINES);
    // The advance of "a": 0 would mean that the font was not found.
    state.counters["advance"] = font->getWidth(CONSOLE_SIZE, 'a');
}
BENCHMARK(BM_VectorU32StringAppend)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
