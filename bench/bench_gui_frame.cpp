// One frame of a GUI of 10^4 labels against Dear ImGui 1.86 building 10^4 text items. The
// engine's frame is the null back end's GUI (data/core/gui: DejaVu Sans through FreeType at
// 14 pixels, the default skin) in a 1280 x 720 window: the update, then the frame with the
// mouse (the root arranges and expands its 10^4 labels, gives them the mouse, draws those in
// the window and runs the callbacks), through the null fixed-function layer. The peer is
// ImGui's frame without a back end, NewFrame to Render, of one window filling the screen with
// 10^4 ImGui::Text lines in its built-in font (its atlas built once, before).

#include "gui/Gui.h"
#include "gui/WidgetLabel.h"
#include "gui/WidgetVBox.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int GUI_FRAME_LABELS = 10000;
constexpr int GUI_FRAME_WIDTH = 1280;
constexpr int GUI_FRAME_HEIGHT = 720;
constexpr float GUI_FRAME_IFPS = 1.0f / 60.0f;

std::string guiFrameText(int i) {
    return "Label " + std::to_string(i) + " of the frame";
}

void BM_GuiFrameLabels(benchmark::State &state) {
    NULLFfp ffp;
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    std::vector<std::unique_ptr<WidgetLabel>> labels;
    for (int i = 0; i < GUI_FRAME_LABELS; i++) {
        labels.push_back(std::make_unique<WidgetLabel>(&gui, guiFrameText(i).c_str()));
        gui.addChild(labels.back().get(), GUI_ALIGN_LEFT);
    }
    int frame = 0;
    for (auto _ : state) {
        frame++;
        gui.update(GUI_FRAME_IFPS);
        gui.beginFrame(GUI_FRAME_WIDTH, GUI_FRAME_HEIGHT);
        gui.render(100 + frame % 7, 200, 0, 1);
        gui.endFrame();
    }
    benchmark::DoNotOptimize(gui.getRoot()->getHeight());
    for (auto &label : labels)
        gui.removeChild(label.get());
    state.SetItemsProcessed(state.iterations() * GUI_FRAME_LABELS);
}
BENCHMARK(BM_GuiFrameLabels)->Unit(benchmark::kMillisecond);

void BM_ImGuiFrameText(benchmark::State &state) {
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(GUI_FRAME_WIDTH), float(GUI_FRAME_HEIGHT));
    io.DeltaTime = GUI_FRAME_IFPS;
    io.IniFilename = nullptr;
    unsigned char *pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    int frame = 0;
    for (auto _ : state) {
        frame++;
        io.MousePos = ImVec2(float(100 + frame % 7), 200.0f);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("Labels", nullptr, ImGuiWindowFlags_NoDecoration);
        for (int i = 0; i < GUI_FRAME_LABELS; i++)
            ImGui::Text("Label %d of the frame", i);
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    ImGui::DestroyContext();
    state.SetItemsProcessed(state.iterations() * GUI_FRAME_LABELS);
}
BENCHMARK(BM_ImGuiFrameText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
