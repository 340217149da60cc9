/* The visualizer as the nodes' debug drawing meets it in a test: enabled and installed as the
 * engine's, in a 1000 x 1000 null window, seen by a 90-degree camera at (0, 0, 10) looking down
 * -z, with a scene host that answers from the real nodes. draw renders the queues into a
 * recording fixed-function layer and gives back what was drawn, in world space.
 *
 * Rules of use: one at a time (it owns the process's App); it puts the engine's visualizer
 * and scene host back when it goes.
 */

#pragma once

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLAppWindow.h"
#include "render/core/RenderSceneHost.h"
#include "render/core/Visualizer.h"
#include "tests/support/RecordingFfp.h"
#include "world/LightProb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

class VisualizerScene : public RenderSceneHost {
public:
    // One drawn vertex: its world position and colour bytes.
    struct Point {
        vec3 position;
        unsigned char color[4];
    };
    struct Drawn {
        std::vector<Point> lines;     // two per line
        std::vector<Point> triangles; // three per triangle
    };

    VisualizerScene() : saved_visualizer(engine_globals.visualizer), saved_host(get()) {
        window.setVideoMode(1000, 1000, App::VIDEO_DEFAULT, 0);
        visualizer.setEnabled(1);
        visualizer.setProjection(perspective(90.0f, 1.0f, 0.1f, 1000.0f));
        visualizer.setModelview(translate(vec3(0.0f, 0.0f, -10.0f)));
        engine_globals.visualizer = &visualizer;
        set(this);
    }
    ~VisualizerScene() override {
        engine_globals.visualizer = saved_visualizer;
        set(saved_host);
    }

    // Renders the queues, then ends the frame (the handlers drawn become readable).
    Drawn draw() {
        ffp.batches.clear();
        visualizer.render(4);
        Drawn drawn;
        mat4 iview;
        inverse(iview, visualizer.getModelview());
        for (const RecordingFfp::Batch &batch : ffp.batches) {
            for (const Ffp::Vertex &v : batch.vertices) {
                Point point = {iview * vec3(v.position[0], v.position[1], v.position[2]),
                               {v.color[0], v.color[1], v.color[2], v.color[3]}};
                (batch.lines ? drawn.lines : drawn.triangles).push_back(point);
            }
        }
        visualizer.clear();
        return drawn;
    }

    // The size a handler was given: its half extents over half the scale at the node.
    vec3 handlerSize(int num, const vec3 &at) {
        vec4 half;
        visualizer.getHandler(num, half);
        return vec3(half) * (2.0f / visualizer.getScale(at));
    }

    // A colour as the visualizer keeps it, and the colour of a drawn point.
    static std::array<int, 4> bytes(const vec4 &color) {
        std::array<int, 4> out;
        for (int i = 0; i < 4; i++)
            out[i] = std::clamp(int(color[i] * 255.0f), 0, 255);
        return out;
    }
    static std::array<int, 4> colorOf(const Point &point) {
        return {point.color[0], point.color[1], point.color[2], point.color[3]};
    }
    static bool near(const vec3 &a, const vec3 &b, float epsilon) {
        return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon &&
               std::fabs(a.z - b.z) < epsilon;
    }
    // The size of the box around the points, and its centre.
    static vec3 extent(const std::vector<Point> &points) {
        vec3 min, max;
        bounds(points, min, max);
        return max - min;
    }
    static vec3 center(const std::vector<Point> &points) {
        vec3 min, max;
        bounds(points, min, max);
        return (min + max) * 0.5f;
    }

    const mat4 &getWorldTransform(const Node *node) const override {
        return node->getWorldTransform();
    }
    Node *getNode(LightProb *probe) const override { return probe; }
    vec3 getLightProbColor(const LightProb *probe, const vec3 &direction) const override {
        return probe->getColor(direction);
    }

    NULLAppWindow window;
    // Made after the window, whose own layer it replaces.
    RecordingFfp ffp;
    Visualizer visualizer;

private:
    static void bounds(const std::vector<Point> &points, vec3 &min, vec3 &max) {
        min = vec3(1e9f);
        max = vec3(-1e9f);
        for (const Point &point : points) {
            for (int i = 0; i < 3; i++) {
                min[i] = std::min(min[i], point.position[i]);
                max[i] = std::max(max[i], point.position[i]);
            }
        }
    }

    Visualizer *saved_visualizer;
    RenderSceneHost *saved_host;
};
