// A plugin for the host test of the sample world: it fixes the game's frame time at 1/30 s so
// that every run simulates the same seconds per frame, and the physics step at the same 1/30 s,
// one step a frame, so that the physics' time budget (which drops the steps a slow frame leaves
// over) never changes the simulation on a loaded machine; and it reports what the test compares
// ("sample: WHAT ID x y z", the world positions of the bodies' nodes named in
// VELORIN_SAMPLE_NODES, ids apart by spaces).
// - Frame 89 has frame 90 grabbed as "before.png"; frame 90 reports the route that the path
//   finder plans for the walker's way ("sample: route N" and a "sample: point" line per point),
//   saves the state and has frame 91, the first after the save, grabbed as "next.png".
// - Frame 91 reports the nodes as the state holds them ("saved"); frame 92 throws the first of
//   them 5 units up; frame 95 reports them again ("thrown").
// - Frame 100 restores the state and has frame 101 grabbed as "after.png"; frame 101 reports
//   the nodes ("restored"), and the engine quits in frame 102.

#include "Velorin/Engine.h"
#include "corelib/Log.h"
#include "engine/Game.h"
#include "engine/Plugin.h"
#include "math/Transform.h"
#include "pathfind/PathRoute.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "world/Node.h"
#include "world/ObjectBase.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

std::vector<int> sampleNodes() {
    std::vector<int> ids;
    const char *text = getenv("VELORIN_SAMPLE_NODES");
    std::istringstream stream(text != nullptr ? text : "");
    for (int id; stream >> id;)
        ids.push_back(id);
    return ids;
}

void reportPoint(const char *what, int id, const vec3 &p) {
    Log::message("sample: %s %d %.4f %.4f %.4f\n", what, id, p.x, p.y, p.z);
}

class SamplePlugin : public Plugin {
public:
    int getVersion() override { return Velorin::Engine::VERSION; }
    int init() override { return 1; }
    int shutdown() override { return 1; }
    void destroy() override {}
    // The console runs what is queued here at the start of the next frame, whose swap grabs.
    void update() override {
        frame++;
        engine_globals.game->setIFps(1.0f / 30.0f);
        engine_globals.physics->setIFps(1.0f / 30.0f);
        switch (frame) {
        case 89:
            Velorin::Engine::get()->runConsole("video_grab before.png");
            break;
        case 90:
            reportRoute();
            Velorin::Engine::get()->runConsole("state_save sampletest noscreenshot && "
                                               "video_grab next.png");
            break;
        case 91:
            reportNodes("saved");
            break;
        case 92:
            throwFirst();
            break;
        case 95:
            reportNodes("thrown");
            break;
        case 100:
            Velorin::Engine::get()->runConsole("state_restore sampletest && "
                                               "video_grab after.png");
            break;
        case 101:
            reportNodes("restored");
            break;
        case 102:
            App::get()->quit();
            break;
        default:
            break;
        }
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {}

private:
    void reportNodes(const char *what) const {
        for (int id : nodes) {
            Node *node = Node::getNode(id);
            if (node != nullptr)
                reportPoint(what, id, node->getWorldTransform().getColumn3(3));
        }
    }

    void throwFirst() const {
        Node *node = nodes.empty() ? nullptr : Node::getNode(nodes[0]);
        Body *body = node != nullptr ? dynamic_cast<Body *>(ObjectBase::bodyOf(node)) : nullptr;
        if (body != nullptr)
            body->setTransform(translate(vec3(0.0f, 0.0f, 5.0f)) * body->getTransform());
    }

    static void reportRoute() {
        PathRoute route(0.3f);
        route.create2D(vec3(-4.5f, -6.5f, 0.3f), vec3(4.5f, -6.5f, 0.3f), 0);
        Log::message("sample: route %d reached %d\n", route.getNumPoints(), route.isReached());
        for (int i = 0; i < route.getNumPoints(); i++)
            reportPoint("point", i, route.getPoint(i));
    }

    const std::vector<int> nodes = sampleNodes();
    int frame = 0;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new SamplePlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
