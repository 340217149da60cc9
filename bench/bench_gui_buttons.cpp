// One frame of 10^4 buttons with captions in a 100 x 100 grid box against Dear ImGui 1.86
// building 10^4 buttons. The engine's frame is the null back end's GUI (data/core/gui: DejaVu
// Sans through FreeType at 14 pixels, the default skin) in a 1280 x 720 window whose root holds
// one WidgetGridBox of 100 columns of buttons: the update, then the frame with the mouse (the
// grid arranges its buttons, each measuring its caption and adding the skin panel's margins,
// gives them the mouse and draws those in the window: panel and caption), through the null
// fixed-function layer. The peer is ImGui's frame without a back end, NewFrame to Render, of one
// window filling the screen with 10^4 ImGui::Button items, 100 to a line (SameLine), in its
// built-in font (its atlas built once, before).

#include "bench/BenchGui.h"
#include "gui/Gui.h"
#include "gui/WidgetButton.h"
#include "gui/WidgetGridBox.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int GUI_BUTTONS_SIDE = 100;
constexpr int GUI_BUTTONS_COUNT = GUI_BUTTONS_SIDE * GUI_BUTTONS_SIDE;
constexpr int GUI_BUTTONS_WIDTH = 1280;
constexpr int GUI_BUTTONS_HEIGHT = 720;
constexpr float GUI_BUTTONS_IFPS = 1.0f / 60.0f;

std::string guiButtonCaption(int i) {
    return "B" + std::to_string(i);
}

void BM_GuiGridButtons(benchmark::State &state) {
    NULLFfp ffp;
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    WidgetGridBox grid(&gui, GUI_BUTTONS_SIDE, 2, 2);
    std::vector<std::unique_ptr<WidgetButton>> buttons;
    for (int i = 0; i < GUI_BUTTONS_COUNT; i++) {
        buttons.push_back(std::make_unique<WidgetButton>(&gui, guiButtonCaption(i).c_str()));
        grid.addChild(buttons.back().get(), GUI_ALIGN_LEFT);
    }
    gui.addChild(&grid);
    benchGuiFrames(state, gui, GUI_BUTTONS_WIDTH, GUI_BUTTONS_HEIGHT, GUI_BUTTONS_IFPS);
    benchmark::DoNotOptimize(grid.getWidth());
    gui.removeChild(&grid);
    for (auto &button : buttons)
        grid.removeChild(button.get());
    state.SetItemsProcessed(state.iterations() * GUI_BUTTONS_COUNT);
}
BENCHMARK(BM_GuiGridButtons)->Unit(benchmark::kMillisecond);

void BM_ImGuiButtons(benchmark::State &state) {
    BenchImGui imgui(GUI_BUTTONS_WIDTH, GUI_BUTTONS_HEIGHT, GUI_BUTTONS_IFPS);
    for (auto _ : state) {
        imgui.begin("Buttons");
        for (int i = 0; i < GUI_BUTTONS_COUNT; i++) {
            if (i % GUI_BUTTONS_SIDE)
                ImGui::SameLine();
            ImGui::PushID(i);
            benchmark::DoNotOptimize(ImGui::Button(guiButtonCaption(i).c_str()));
            ImGui::PopID();
        }
        imgui.end();
    }
    state.SetItemsProcessed(state.iterations() * GUI_BUTTONS_COUNT);
}
BENCHMARK(BM_ImGuiButtons)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
