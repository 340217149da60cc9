// A 100 x 100 grid of labels against Dear ImGui 1.86 laying out and drawing the same 10^4
// labels in a table. The engine's frame is the null back end's GUI (data/core/gui: DejaVu Sans
// through FreeType at 14 pixels, the default skin) in a 1280 x 720 window whose root holds one
// WidgetGridBox of 100 columns: the frame arranges the grid (column widths and row heights of
// 10^4 measured labels), expands it, gives it the mouse and draws the labels inside the window,
// through the null fixed-function layer. The peer is ImGui's frame without a back end, NewFrame
// to Render, of one window filling the screen with a table (BeginTable, its built-in font, the
// atlas built once, before). ImGui 1.86 holds at most 64 columns in a table, so its table has
// 50 columns and 200 rows: the same 10^4 cells.

#include "bench/BenchGui.h"
#include "gui/Gui.h"
#include "gui/WidgetGridBox.h"
#include "gui/WidgetLabel.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int GUI_LAYOUT_SIDE = 100;
constexpr int GUI_LAYOUT_CELLS = GUI_LAYOUT_SIDE * GUI_LAYOUT_SIDE;
constexpr int GUI_LAYOUT_PEER_COLUMNS = 50;
constexpr int GUI_LAYOUT_WIDTH = 1280;
constexpr int GUI_LAYOUT_HEIGHT = 720;
constexpr float GUI_LAYOUT_IFPS = 1.0f / 60.0f;

void BM_GuiGridLabels(benchmark::State &state) {
    NULLFfp ffp;
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    WidgetGridBox grid(&gui, GUI_LAYOUT_SIDE, 4, 2);
    std::vector<std::unique_ptr<WidgetLabel>> labels;
    for (int i = 0; i < GUI_LAYOUT_CELLS; i++) {
        std::string text =
            std::to_string(i / GUI_LAYOUT_SIDE) + "," + std::to_string(i % GUI_LAYOUT_SIDE);
        labels.push_back(std::make_unique<WidgetLabel>(&gui, text.c_str()));
        grid.addChild(labels.back().get(), GUI_ALIGN_LEFT);
    }
    gui.addChild(&grid);
    benchGuiFrames(state, gui, GUI_LAYOUT_WIDTH, GUI_LAYOUT_HEIGHT, GUI_LAYOUT_IFPS);
    benchmark::DoNotOptimize(grid.getWidth());
    gui.removeChild(&grid);
    for (auto &label : labels)
        grid.removeChild(label.get());
    state.SetItemsProcessed(state.iterations() * GUI_LAYOUT_CELLS);
}
BENCHMARK(BM_GuiGridLabels)->Unit(benchmark::kMillisecond);

void BM_ImGuiTableLabels(benchmark::State &state) {
    BenchImGui imgui(GUI_LAYOUT_WIDTH, GUI_LAYOUT_HEIGHT, GUI_LAYOUT_IFPS);
    for (auto _ : state) {
        imgui.begin("Grid");
        if (ImGui::BeginTable("Labels", GUI_LAYOUT_PEER_COLUMNS, ImGuiTableFlags_SizingFixedFit)) {
            for (int i = 0; i < GUI_LAYOUT_CELLS; i++) {
                ImGui::TableNextColumn();
                ImGui::Text("%d,%d", i / GUI_LAYOUT_SIDE, i % GUI_LAYOUT_SIDE);
            }
            ImGui::EndTable();
        }
        imgui.end();
    }
    state.SetItemsProcessed(state.iterations() * GUI_LAYOUT_CELLS);
}
BENCHMARK(BM_ImGuiTableLabels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
