// Lists and trees of 10^5 rows, one frame each, against Dear ImGui 1.86. The engine's frames are
// the null back end's GUI (data/core/gui: DejaVu Sans through FreeType at 14 pixels) in a
// 1280 x 720 window whose root holds a 600 x 400 scroll box: the update, then the frame with the
// mouse, through the null fixed-function layer.
// - A list box of 10^5 rows "Row N" in the scroll box, which draws the visible band only; the
//   peer is ImGui's frame (NewFrame to Render, no back end) of a 600 x 400 child window whose
//   ImGuiListClipper submits the visible rows as ImGui::Selectable items.
// - A tree box of 10^4 parents of nine children each (10^5 items), every other parent folded,
//   one parent's fold changed before each frame, so that each frame lays the tree out again;
//   the peer walks the same tree in a child window with ImGui::TreeNode for the parents (their
//   open state set from the same folds) and leaf tree nodes for the shown children, without a
//   clipper, as a tree walk is written.

#include "bench/BenchGui.h"
#include "gui/Gui.h"
#include "gui/WidgetListBox.h"
#include "gui/WidgetScrollBox.h"
#include "gui/WidgetTreeBox.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLGui.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int GUI_LISTS_ROWS = 100000;
constexpr int GUI_LISTS_PARENTS = 10000;
constexpr int GUI_LISTS_CHILDREN = 9;
constexpr int GUI_LISTS_WIDTH = 1280;
constexpr int GUI_LISTS_HEIGHT = 720;
constexpr int GUI_LISTS_VIEW_WIDTH = 600;
constexpr int GUI_LISTS_VIEW_HEIGHT = 400;
constexpr float GUI_LISTS_IFPS = 1.0f / 60.0f;

std::vector<std::string> guiListsLabels(const char *prefix, int count) {
    std::vector<std::string> labels;
    labels.reserve(size_t(count));
    for (int i = 0; i < count; i++)
        labels.push_back(prefix + std::to_string(i));
    return labels;
}

// The scroll box of the engine's frames, its view in the middle of its content.
struct GuiListsView {
    explicit GuiListsView(Gui &gui, Widget &content) : gui(gui), box(&gui) {
        box.setWidth(GUI_LISTS_VIEW_WIDTH);
        box.setHeight(GUI_LISTS_VIEW_HEIGHT);
        box.addChild(&content, GUI_ALIGN_EXPAND);
        gui.addChild(&box, GUI_ALIGN_OVERLAP);
        gui.beginFrame(GUI_LISTS_WIDTH, GUI_LISTS_HEIGHT);
        gui.render(0, 0, 0, 1);
        gui.endFrame();
        box.setVScrollValue(box.getVScrollObjectSize() / 2);
    }
    ~GuiListsView() { gui.removeChild(&box); }

    Gui &gui;
    WidgetScrollBox box;
};

void BM_GuiListBox(benchmark::State &state) {
    NULLFfp ffp;
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    WidgetListBox list(&gui);
    for (const std::string &label : guiListsLabels("Row ", GUI_LISTS_ROWS))
        list.addItem(label.c_str());
    list.setCurrentItem(GUI_LISTS_ROWS / 2);
    GuiListsView view(gui, list);
    benchGuiFrames(state, gui, GUI_LISTS_WIDTH, GUI_LISTS_HEIGHT, GUI_LISTS_IFPS);
    view.box.removeChild(&list);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuiListBox)->Unit(benchmark::kMicrosecond);

void BM_ImGuiListClipper(benchmark::State &state) {
    const std::vector<std::string> labels = guiListsLabels("Row ", GUI_LISTS_ROWS);
    BenchImGui imgui(GUI_LISTS_WIDTH, GUI_LISTS_HEIGHT, GUI_LISTS_IFPS);
    const float middle = 0.5f;
    for (auto _ : state) {
        imgui.begin("List");
        ImGui::BeginChild("rows", ImVec2(GUI_LISTS_VIEW_WIDTH, GUI_LISTS_VIEW_HEIGHT));
        ImGui::SetScrollY(ImGui::GetScrollMaxY() * middle);
        ImGuiListClipper clipper;
        clipper.Begin(GUI_LISTS_ROWS);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++)
                benchmark::DoNotOptimize(
                    ImGui::Selectable(labels[size_t(i)].c_str(), i == GUI_LISTS_ROWS / 2));
        }
        ImGui::EndChild();
        imgui.end();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImGuiListClipper)->Unit(benchmark::kMicrosecond);

void BM_GuiTreeBoxRelayout(benchmark::State &state) {
    NULLFfp ffp;
    NULLGui gui(VELORIN_SOURCE_DIR "/data/core/gui/");
    WidgetTreeBox tree(&gui);
    const std::vector<std::string> labels = guiListsLabels("Item ", GUI_LISTS_ROWS);
    for (int p = 0; p < GUI_LISTS_PARENTS; p++) {
        const int parent = tree.addItem(labels[size_t(p * (GUI_LISTS_CHILDREN + 1))].c_str());
        for (int c = 1; c <= GUI_LISTS_CHILDREN; c++)
            tree.addItemChild(parent, tree.addItem(labels[size_t(parent + c)].c_str()));
        tree.setItemHidden(parent, p % 2);
    }
    GuiListsView view(gui, tree);
    int frame = 0;
    for (auto _ : state) {
        // One fold changes: the tree is laid out again in the frame.
        const int parent = (frame++ % GUI_LISTS_PARENTS) * (GUI_LISTS_CHILDREN + 1);
        tree.setItemHidden(parent, !tree.isItemHidden(parent));
        gui.update(GUI_LISTS_IFPS);
        gui.beginFrame(GUI_LISTS_WIDTH, GUI_LISTS_HEIGHT);
        gui.render(100 + frame % 7, 200, 0, 1);
        gui.endFrame();
    }
    view.box.removeChild(&tree);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuiTreeBoxRelayout)->Unit(benchmark::kMicrosecond);

void BM_ImGuiTreeNodes(benchmark::State &state) {
    const std::vector<std::string> labels = guiListsLabels("Item ", GUI_LISTS_ROWS);
    std::vector<char> folded(GUI_LISTS_PARENTS);
    for (int p = 0; p < GUI_LISTS_PARENTS; p++)
        folded[size_t(p)] = char(p % 2);
    BenchImGui imgui(GUI_LISTS_WIDTH, GUI_LISTS_HEIGHT, GUI_LISTS_IFPS);
    int frame = 0;
    for (auto _ : state) {
        const int changed = frame++ % GUI_LISTS_PARENTS;
        folded[size_t(changed)] = !folded[size_t(changed)];
        imgui.begin("Tree");
        ImGui::BeginChild("items", ImVec2(GUI_LISTS_VIEW_WIDTH, GUI_LISTS_VIEW_HEIGHT));
        ImGui::SetScrollY(ImGui::GetScrollMaxY() * 0.5f);
        for (int p = 0; p < GUI_LISTS_PARENTS; p++) {
            const int parent = p * (GUI_LISTS_CHILDREN + 1);
            ImGui::SetNextItemOpen(!folded[size_t(p)]);
            if (!ImGui::TreeNode(labels[size_t(parent)].c_str()))
                continue;
            for (int c = 1; c <= GUI_LISTS_CHILDREN; c++) {
                ImGui::TreeNodeEx(labels[size_t(parent + c)].c_str(),
                                  ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen);
            }
            ImGui::TreePop();
        }
        ImGui::EndChild();
        imgui.end();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImGuiTreeNodes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
