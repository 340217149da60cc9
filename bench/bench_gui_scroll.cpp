// A scroll box over 10^4 labels, its view in the middle, against Dear ImGui 1.86 submitting the
// same labels to a scrolled child window. The engine's frame is the null back end's GUI
// (data/core/gui: DejaVu Sans through FreeType at 14 pixels, the default skin) in a 1280 x 720
// window whose root holds one expanding WidgetScrollBox: the frame arranges every label (the
// content's size sets the bars), expands the box, gives it the mouse and draws the labels
// inside its stencil-clipped view, through the null fixed-function layer. The peer is ImGui's
// frame without a back end, NewFrame to Render, of one window filling the screen holding a
// child window of the same size scrolled to the middle, every label submitted (no clipper:
// ImGui lays each one out and draws those inside the child's clip rectangle).

#include "bench/BenchGui.h"
#include "gui/Gui.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetScrollBox.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int GUI_SCROLL_LABELS = 10000;
constexpr int GUI_SCROLL_WIDTH = 1280;
constexpr int GUI_SCROLL_HEIGHT = 720;
constexpr float GUI_SCROLL_IFPS = 1.0f / 60.0f;

void BM_GuiScrollBoxLabels(benchmark::State &state) {
    NULLFfp ffp;
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    WidgetScrollBox box(&gui);
    std::vector<std::unique_ptr<WidgetLabel>> labels;
    for (int i = 0; i < GUI_SCROLL_LABELS; i++) {
        labels.push_back(std::make_unique<WidgetLabel>(&gui, ("Label " + std::to_string(i)).c_str()));
        box.addChild(labels.back().get(), GUI_ALIGN_LEFT);
    }
    gui.addChild(&box, GUI_ALIGN_EXPAND);
    gui.beginFrame(GUI_SCROLL_WIDTH, GUI_SCROLL_HEIGHT);
    gui.render(0, 0, 0, 1);
    gui.endFrame();
    box.setVScrollValue((box.getVScrollObjectSize() - box.getVScrollFrameSize()) / 2);
    benchGuiFrames(state, gui, GUI_SCROLL_WIDTH, GUI_SCROLL_HEIGHT, GUI_SCROLL_IFPS);
    benchmark::DoNotOptimize(box.getVScrollValue());
    gui.removeChild(&box);
    for (auto &label : labels)
        box.removeChild(label.get());
    state.SetItemsProcessed(state.iterations() * GUI_SCROLL_LABELS);
}
BENCHMARK(BM_GuiScrollBoxLabels)->Unit(benchmark::kMillisecond);

void BM_ImGuiChildLabels(benchmark::State &state) {
    BenchImGui imgui(GUI_SCROLL_WIDTH, GUI_SCROLL_HEIGHT, GUI_SCROLL_IFPS);
    for (auto _ : state) {
        imgui.begin("Scroll");
        ImGui::BeginChild("Labels", ImVec2(0.0f, 0.0f), true);
        for (int i = 0; i < GUI_SCROLL_LABELS; i++)
            ImGui::Text("Label %d", i);
        ImGui::SetScrollY(ImGui::GetScrollMaxY() / 2.0f);
        ImGui::EndChild();
        imgui.end();
    }
    state.SetItemsProcessed(state.iterations() * GUI_SCROLL_LABELS);
}
BENCHMARK(BM_ImGuiChildLabels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
