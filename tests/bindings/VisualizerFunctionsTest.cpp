// The engine.visualizer functions from scripts against what the visualizer queues: nothing
// while it is disabled, bounds that are empty draw nothing, and the arguments the members
// follow (nodes, objects, probes, sectors, surface numbers, finite values) are checked. Objects
// reach scripts as the class "Object", which the object module binds: while it does not, a bare
// class on Node stands in for it here.

#include "objects/ObjectMeshDynamic.h"
#include "script/ExternClass.h"
#include "tests/bindings/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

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

class VisualizerFunctions : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Interpreter *interpreter = script->getInterpreter();
        if (interpreter->getExternClassID("Object") == -1) {
            auto *table = new ExternClass<Object>();
            table->addBaseClass(interpreter->getExternClass("Node"));
            interpreter->addExternClass("Object", table);
        }
        mesh = std::make_unique<ObjectMeshDynamic>();
        mesh->addQuads(1);
    }
    void TearDown() override {
        visualizer.clear();
        mesh.reset();
        RenderFixture::TearDown();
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

    std::unique_ptr<ObjectMeshDynamic> mesh;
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
        }
    }
}

TEST_F(VisualizerFunctions, EmptyBoundsDrawNothing) {
    visualizer.setEnabled(1);
    for (const char *bound : {"renderBoundBox(vec3_one, -vec3_one, mat4_identity, vec4_one)",
                              "renderBoundSphere(vec3_zero, 0.0f, mat4_identity, vec4_one)"}) {
        EXPECT_EQ(call(std::string("engine.visualizer.") + bound + "; return 0;"), "int: 0");
        EXPECT_EQ(queued(), 0) << bound;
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
