// One frame of a canvas of 10^4 untextured polygons of random orders and colours against Dear
// ImGui 1.86 adding the same polygons to a draw list. The engine's frame is the null back end's
// GUI (data/core/gui) in a 1280 x 720 window whose root holds one canvas: the update, then the
// frame with the mouse, in which the canvas gathers and sorts its (order, item) list, merges the
// polygons of one state into batches of triangle fans and hands them to the null fixed-function
// layer. The peer is ImGui's frame without a back end, NewFrame to Render, of one window
// filling the screen whose draw list takes the polygons in the same order, sorted once before,
// through ImDrawList::AddConvexPolyFilled (its default anti-aliased fill).

#include "bench/BenchGui.h"
#include "gui/Gui.h"
#include "gui/WidgetCanvas.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int GUI_CANVAS_POLYGONS = 10000;
constexpr int GUI_CANVAS_WIDTH = 1280;
constexpr int GUI_CANVAS_HEIGHT = 720;
constexpr float GUI_CANVAS_IFPS = 1.0f / 60.0f;

struct BenchPolygon {
    int order;
    vec4 color;
    std::vector<vec3> points;
};

// Convex polygons of 4 to 8 corners, 5 to 20 pixels round, anywhere in the window, of 64
// orders.
std::vector<BenchPolygon> benchCanvasPolygons() {
    std::mt19937 random(153);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<BenchPolygon> polygons(GUI_CANVAS_POLYGONS);
    for (BenchPolygon &polygon : polygons) {
        polygon.order = int(random() % 64);
        polygon.color = vec4(unit(random), unit(random), unit(random), 0.5f + 0.5f * unit(random));
        const float x = unit(random) * GUI_CANVAS_WIDTH, y = unit(random) * GUI_CANVAS_HEIGHT;
        const float radius = 5.0f + 15.0f * unit(random);
        const int corners = 4 + int(random() % 5);
        for (int i = 0; i < corners; i++) {
            const float angle = 6.2831853f * float(i) / float(corners);
            polygon.points.push_back(
                vec3(x + radius * std::cos(angle), y + radius * std::sin(angle), 0.0f));
        }
    }
    return polygons;
}

void BM_GuiCanvasPolygons(benchmark::State &state) {
    NULLFfp ffp;
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    WidgetCanvas canvas(&gui);
    canvas.setWidth(GUI_CANVAS_WIDTH);
    canvas.setHeight(GUI_CANVAS_HEIGHT);
    for (const BenchPolygon &polygon : benchCanvasPolygons()) {
        const int id = canvas.addPolygon(polygon.order);
        canvas.setPolygonColor(id, polygon.color);
        for (const vec3 &point : polygon.points)
            canvas.addPolygonPoint(id, point);
    }
    gui.addChild(&canvas, GUI_ALIGN_OVERLAP);
    benchGuiFrames(state, gui, GUI_CANVAS_WIDTH, GUI_CANVAS_HEIGHT, GUI_CANVAS_IFPS);
    gui.removeChild(&canvas);
    state.SetItemsProcessed(state.iterations() * GUI_CANVAS_POLYGONS);
}
BENCHMARK(BM_GuiCanvasPolygons)->Unit(benchmark::kMicrosecond);

void BM_ImGuiConvexPolygons(benchmark::State &state) {
    std::vector<BenchPolygon> polygons = benchCanvasPolygons();
    std::stable_sort(polygons.begin(), polygons.end(),
                     [](const BenchPolygon &a, const BenchPolygon &b) { return a.order < b.order; });
    std::vector<std::vector<ImVec2>> points;
    std::vector<ImU32> colors;
    for (const BenchPolygon &polygon : polygons) {
        points.emplace_back();
        for (const vec3 &point : polygon.points)
            points.back().push_back(ImVec2(point.x, point.y));
        colors.push_back(ImGui::ColorConvertFloat4ToU32(
            ImVec4(polygon.color.x, polygon.color.y, polygon.color.z, polygon.color.w)));
    }
    BenchImGui imgui(GUI_CANVAS_WIDTH, GUI_CANVAS_HEIGHT, GUI_CANVAS_IFPS);
    // More vertices than 16-bit indices reach: the draw list goes on at vertex offsets, as the
    // engine's batches do in new batches.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    for (auto _ : state) {
        imgui.begin("Canvas");
        ImDrawList *list = ImGui::GetWindowDrawList();
        for (size_t i = 0; i < points.size(); i++)
            list->AddConvexPolyFilled(points[i].data(), int(points[i].size()), colors[i]);
        imgui.end();
    }
    state.SetItemsProcessed(state.iterations() * GUI_CANVAS_POLYGONS);
}
BENCHMARK(BM_ImGuiConvexPolygons)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
