/* The GUI benchmarks' frames: the engine's GUI on the null back end and Dear ImGui's frame
 * without a back end, both in a window of the same size with the mouse at the same place,
 * which moves a little from frame to frame.
 *
 * Rules of use: one BenchImGui at a time (it owns ImGui's one context); draw between begin and
 * end.
 */

#pragma once

#include "gui/Gui.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

// Frames of the Gui for as long as the benchmark runs: the update, then the frame with the
// mouse.
inline void benchGuiFrames(benchmark::State &state, Gui &gui, int width, int height, float ifps) {
    int frame = 0;
    for (auto _ : state) {
        frame++;
        gui.update(ifps);
        gui.beginFrame(width, height);
        gui.render(100 + frame % 7, 200, 0, 1);
        gui.endFrame();
    }
}

// ImGui's context with its built-in font's atlas built, and one window filling the screen per
// frame.
class BenchImGui {
public:
    BenchImGui(int width, int height, float ifps) {
        ImGui::CreateContext();
        ImGuiIO &io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(width), float(height));
        io.DeltaTime = ifps;
        io.IniFilename = nullptr;
        unsigned char *pixels = nullptr;
        int atlas_width = 0, atlas_height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
    }
    ~BenchImGui() { ImGui::DestroyContext(); }
    BenchImGui(const BenchImGui &) = delete;
    BenchImGui &operator=(const BenchImGui &) = delete;

    void begin(const char *window) {
        ImGuiIO &io = ImGui::GetIO();
        io.MousePos = ImVec2(float(100 + ++frame % 7), 200.0f);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin(window, nullptr, ImGuiWindowFlags_NoDecoration);
    }
    void end() {
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }

private:
    int frame = 0;
};
