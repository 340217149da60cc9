// The engine.visualizer functions from scripts against what the visualizer queues and what the
// null back end's fixed-function layer receives when it draws: nothing while it is disabled,
// bounds that are empty draw nothing, and the arguments the members follow (nodes, objects,
// probes, sectors, surface numbers, finite values) are checked. Objects
// reach scripts as the class "Object", which the object module binds: while it does not, a bare
// class on Node stands in for it here.

#include "objects/ObjectMeshDynamic.h"
#include "render/core/NULLFfp.h"
#include "render/core/RenderState.h"
#include "script/ExternClass.h"
#include "tests/bindings/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The null back end's fixed-function layer, keeping the corners of every line and triangle it
// is handed, in drawing order.
class RecordingFfp : public NULLFfp {
public:
    void renderLines(const Vertex *vertices, int, const unsigned short *indices, int num) override {
        keep(line_ends, vertices, indices, num);
    }
    void renderTriangles(const Vertex *vertices, int, const unsigned short *indices,
                         int num) override {
        keep(triangle_corners, vertices, indices, num);
    }

    std::vector<Vertex> line_ends;
    std::vector<Vertex> triangle_corners;

private:
    static void keep(std::vector<Vertex> &to, const Vertex *vertices, const unsigned short *indices,
                     int num) {
        for (int i = 0; i < num; i++)
            to.push_back(vertices[indices[i]]);
    }
};

// Every drawing function with arguments it accepts, in registration order.
const char *const DRAWINGS[] = {
    "renderPoint2D(vec3_zero, 1.0f, vec4_one)",
    "renderPoint3D(vec3_zero, 1.0f, vec4_one)",
    "renderLine2D(vec3_zero, vec3_one, vec4_one)",
    "renderLine3D(vec3_zero, vec3_one, vec4_one)",
    "renderTriangle2D(vec3_zero, vec3_one, vec3(1.0f, 0.0f, 0.0f), vec4_one)",
    "renderTriangle3D(vec3_zero, vec3_one, vec3(1.0f, 0.0f, 0.0f), vec4_one)",
    "renderQuad2D(vec3_zero, vec3_one, vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec4_one)",
    "renderQuad3D(vec3_zero, vec3_one, vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec4_one)",
    "renderVector(vec3_zero, vec3(0.0f, 0.0f, 4.0f), vec4_one)",
    "renderBox(vec3_one, mat4_identity, vec4_one)",
    "renderFrustum(perspective(60.0f, 1.0f, 0.1f, 10.0f), mat4_identity, vec4_one)",
    "renderCircle(1.0f, mat4_identity, vec4_one)",
    "renderSector(1.0f, 45.0f, mat4_identity, vec4_one)",
    "renderCone(1.0f, 45.0f, mat4_identity, vec4_one)",
    "renderSphere(1.0f, mat4_identity, vec4_one)",
    "renderCapsule(1.0f, 2.0f, mat4_identity, vec4_one)",
    "renderCylinder(1.0f, 2.0f, mat4_identity, vec4_one)",
    "renderEllipse(vec3_one, mat4_identity, vec4_one)",
    "renderSolidBox(vec3_one, mat4_identity, vec4_one)",
    "renderSolidSphere(1.0f, mat4_identity, vec4_one)",
    "renderSolidCapsule(1.0f, 2.0f, mat4_identity, vec4_one)",
    "renderSolidCylinder(1.0f, 2.0f, mat4_identity, vec4_one)",
    "renderSolidEllipse(vec3_one, mat4_identity, vec4_one)",
    "renderBoundBox(-vec3_one, vec3_one, mat4_identity, vec4_one)",
    "renderBoundSphere(vec3_zero, 1.0f, mat4_identity, vec4_one)",
    "renderObjectSurface(object, -1, vec4_one)",
    "renderMessage2D(vec3_zero, \"text\", vec4_one, 0)",
    "renderMessage3D(vec3_zero, \"text\", vec4_one, 1)",
};

class VisualizerFunctions : public RenderModuleFixture {
protected:
    void SetUp() override {
        RenderModuleFixture::SetUp();
        Interpreter *interpreter = script->getInterpreter();
        if (interpreter->getExternClassID("Object") == -1) {
            auto *table = new ExternClass<Object>();
            table->addBaseClass(interpreter->getExternClass("Node"));
            interpreter->addExternClass("Object", table);
        }
        mesh = std::make_unique<ObjectMeshDynamic>();
        mesh->addQuads(1);
        ffp = std::make_unique<RecordingFfp>();
    }
    void TearDown() override {
        visualizer.clear();
        ffp.reset();
        mesh.reset();
        RenderModuleFixture::TearDown();
    }

    // The result of a body run with object the test's mesh, or the errors it reported.
    std::string withObject(const std::string &body) {
        log.clear();
        Interpreter *interpreter = script->getInterpreter();
        std::string program = "int drawing(Object object) { " + body + " }";
        Variable ret;
        if (interpreter->compile(program.c_str(), "case.cpp") == 1)
            interpreter->runFunction(ret, "drawing", 1, "Object", mesh.get());
        return log.errors.empty() ? typeInfo(ret) : "error: " + log.errors;
    }
    int queued() const { return visualizer.getNumPrimitives() + visualizer.getNumMessages(); }
    // Draws and empties what is queued as an enabled visualizer's frame does, whatever the
    // visualizer's state, and gives the number of lines and triangles the back end received.
    int drawn() {
        ffp->line_ends.clear();
        ffp->triangle_corners.clear();
        const int enabled = visualizer.isEnabled();
        visualizer.setEnabled(1);
        visualizer.render(RenderState::DEPTH_LESS);
        visualizer.clear();
        visualizer.setEnabled(enabled);
        return int(ffp->line_ends.size() / 2 + ffp->triangle_corners.size() / 3);
    }

    std::unique_ptr<ObjectMeshDynamic> mesh;
    std::unique_ptr<RecordingFfp> ffp;
};

// renderDirection, whose length follows the window's pixels, shows only in a window: here it
// is among the drawings that queue nothing while the visualizer is disabled.
TEST_F(VisualizerFunctions, DisabledItQueuesNothingEnabledEveryDrawingShows) {
    EXPECT_EQ(withObject("engine.visualizer.renderDirection(vec3_zero, vec3_one, vec4_one);"
                         "return engine.visualizer.isEnabled();"),
              "int: 0");
    EXPECT_EQ(queued(), 0);
    for (int enabled : {0, 1}) {
        visualizer.setEnabled(enabled);
        for (const char *drawing : DRAWINGS) {
            visualizer.clear();
            EXPECT_EQ(withObject(std::string("engine.visualizer.") + drawing +
                                 "; return engine.visualizer.isEnabled();"),
                      "int: " + std::to_string(enabled))
                << drawing;
            EXPECT_EQ(queued() > 0, enabled == 1) << drawing;
            // Object surfaces and messages are drawn by the renderer and the font.
            EXPECT_EQ(drawn(), visualizer.getNumPrimitives() - visualizer.getNumObjectSurfaces())
                << drawing;
        }
    }
}

struct BoundCase {
    const char *drawing;
    int enabled;
    int lines;
    vec3 low = vec3_zero; // of every line end, where there are lines
    vec3 high = vec3_zero;
    float radius = 0.0f; // every end's distance from the middle of low and high; 0: not checked
};

// A bound is placed by its transform; one that is empty, or given while the visualizer is
// disabled, leaves nothing for the back end to draw in the next enabled frame.
TEST_F(VisualizerFunctions, BoundsReachTheBackEndOnlyWhenEnabledAndNotEmpty) {
    const char *box =
        "renderBoundBox(vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 5.0f, 6.0f), move, orange)";
    const char *sphere = "renderBoundSphere(vec3(1.0f, 2.0f, 3.0f), 2.0f, move, orange)";
    const vec3 low(11.0f, 2.0f, 3.0f), high(14.0f, 5.0f, 6.0f);
    const vec3 round_low(9.0f, 0.0f, 1.0f), round_high(13.0f, 4.0f, 5.0f);
    const BoundCase cases[] = {
        {box, 1, 12, low, high, 0.0f},
        {box, 0, 0},
        {"renderBoundBox(vec3(4.0f, 5.0f, 6.0f), vec3(1.0f, 2.0f, 3.0f), move, orange)", 1, 0},
        {"renderBoundBox(vec3_one, -vec3_one, mat4_identity, orange)", 1, 0},
        // Reversed along one axis only, y or z, the box is as empty as one reversed in x.
        {"renderBoundBox(vec3(1.0f, 5.0f, 3.0f), vec3(4.0f, 2.0f, 6.0f), move, orange)", 1, 0},
        {"renderBoundBox(vec3(1.0f, 2.0f, 6.0f), vec3(4.0f, 5.0f, 3.0f), move, orange)", 1, 0},
        {"renderBoundBox(vec3(4.0f, 2.0f, 3.0f), vec3(1.0f, 5.0f, 6.0f), move, orange)", 1, 0},
        {sphere, 1, 96, round_low, round_high, 2.0f},
        {sphere, 0, 0},
        {"renderBoundSphere(vec3(1.0f, 2.0f, 3.0f), 0.0f, move, orange)", 1, 0},
        {"renderBoundSphere(vec3_zero, -1.0f, mat4_identity, orange)", 1, 0},
    };
    for (const BoundCase &c : cases) {
        visualizer.setEnabled(c.enabled);
        EXPECT_EQ(call("mat4 move = translate(vec3(10.0f, 0.0f, 0.0f));"
                       "vec4 orange = vec4(1.0f, 0.5f, 0.0f, 1.0f);"
                       "engine.visualizer." +
                       std::string(c.drawing) + "; return 0;"),
                  "int: 0")
            << c.drawing;
        EXPECT_EQ(drawn(), c.lines) << c.drawing << " enabled " << c.enabled;
        EXPECT_TRUE(ffp->triangle_corners.empty()) << c.drawing;
        if (c.lines == 0)
            continue;
        const auto at = [](const RecordingFfp::Vertex &end) {
            return vec3(end.position[0], end.position[1], end.position[2]);
        };
        vec3 seen_low = at(ffp->line_ends[0]), seen_high = seen_low;
        const vec3 middle = (c.low + c.high) * 0.5f;
        for (const RecordingFfp::Vertex &end : ffp->line_ends) {
            const vec3 p = at(end);
            min(seen_low, seen_low, p);
            max(seen_high, seen_high, p);
            if (c.radius > 0.0f)
                EXPECT_NEAR(length(p - middle), c.radius, 1e-4f) << c.drawing;
            EXPECT_EQ(std::vector<int>(end.color, end.color + 4),
                      (std::vector<int>{255, 127, 0, 255}))
                << c.drawing;
        }
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(seen_low[i], c.low[i], 1e-4f) << c.drawing << " axis " << i;
            EXPECT_NEAR(seen_high[i], c.high[i], 1e-4f) << c.drawing << " axis " << i;
        }
    }
}

TEST_F(VisualizerFunctions, NullArgumentsBadSurfacesAndNaNAreScriptErrors) {
    visualizer.setEnabled(1);
    const std::string surfaces = std::to_string(mesh->getNumSurfaces());
    const std::pair<std::string, std::string> cases[] = {
        {"renderNodeBoundBox(0, vec4_one)", "Visualizer::renderNodeBoundBox(): node is NULL"},
        {"renderBoxHandler(0, vec3_one, vec4_one)", "Visualizer::renderBoxHandler(): node is NULL"},
        {"renderLightProbHandler(0, 1.0f, vec4_one)",
         "Visualizer::renderLightProbHandler(): probe is NULL"},
        {"renderWorldSectorObjectSurfaces(0, vec4_one)",
         "Visualizer::renderWorldSectorObjectSurfaces(): sector is NULL"},
        {"renderObject(0, vec4_one)", "Visualizer::renderObject(): object is NULL"},
        {"renderObjectSurface(0, 0, vec4_one)",
         "Visualizer::renderObjectSurface(): object is NULL"},
        {"renderObjectSurface(object, " + surfaces + ", vec4_one)",
         "Visualizer::renderObjectSurface(): bad surface " + surfaces},
        {"renderObjectSurfaceBoundBox(object, -1, vec4_one)",
         "Visualizer::renderObjectSurfaceBoundBox(): bad surface -1"},
        {"renderObjectSurfaceBoundSphere(object, " + surfaces + ", vec4_one)",
         "Visualizer::renderObjectSurfaceBoundSphere(): bad surface " + surfaces},
        {"renderLine3D(vec3_zero, vec3_one, vec4(nan, 0.0f, 0.0f, 1.0f))",
         "Visualizer::renderLine3D(): argument 3 is not finite"},
        {"renderBoundBox(vec3_zero, vec3_one, mat4_identity, vec4(nan))",
         "Visualizer::renderBoundBox(): argument 4 is not finite"},
    };
    for (const auto &[drawing, error] : cases) {
        EXPECT_EQ(withObject("float z = 0.0f; float nan = z / z; engine.visualizer." + drawing +
                             "; return 0;"),
                  "error: " + error + "\n")
            << drawing;
        EXPECT_EQ(queued(), 0) << drawing;
    }
}

} // namespace
