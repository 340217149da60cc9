// A plugin for the host test of the sample world: it fixes the game's frame time at 1/30 s so
// that every run simulates the same seconds per frame, and the physics step at the same 1/30 s,
// one step a frame, so that the physics' time budget (which drops the steps a slow frame leaves
// over) never changes the simulation on a loaded machine; and it reports what the test compares
// ("sample: WHAT ID x y z", the world positions of the bodies' nodes named in
// VELORIN_SAMPLE_NODES, ids apart by spaces).
// - Frame 60 is grabbed as "frame60.png" (queued in frame 59).
// - Frame 89 has frame 90 grabbed as "before.png"; frame 90 reports the route that the path
//   finder plans for the walker's way ("sample: route N" and a "sample: point" line per point),
//   saves the state and has frame 91, the first after the save, grabbed as "next.png".
// - Frame 91 reports the nodes as the state holds them ("saved"); frame 92 throws the first of
//   them 5 units up; frame 95 reports them again ("thrown").
// - Frame 100 restores the state and has frame 101 grabbed as "after.png"; frame 101 reports
//   the nodes ("restored"), and frame 102 switches the sound off (the sample's Sound button), so
//   that the recording ends there.
// - From frame 102 the world is simulated but drawn only in the five frames up to frames 300
//   and 600 (grabbed as "frame300.png" and "frame600.png"): what the renderer carries from one
//   frame into the next is back by then, and the frames between cost no drawing.
// - Then, the game and the physics paused so that the world holds still, each switch named in
//   VELORIN_SAMPLE_SWITCHES (apart by spaces) in turn: a frame grabbed as "on_NAME.png", the
//   next with the switch off (or, for "sepia", on) grabbed as "off_NAME.png", and the switch
//   back in the frame after; the engine quits in the frame after the last.
// With VELORIN_SAMPLE_PHYSICS set to 0 the physics is off from the first frame (the sample's
// Physics button), the world is drawn only in the five frames up to frame 60, grabbed as
// "frame60.png", and the engine quits in frame 61.

#include "Velorin/Engine.h"
#include "corelib/Log.h"
#include "corelib/Vector.h"
#include "engine/Game.h"
#include "engine/Plugin.h"
#include "gui/Gui.h"
#include "gui/Widget.h"
#include "math/Transform.h"
#include "objects/ObjectGui.h"
#include "pathfind/PathRoute.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "platform/App.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "sound/Sound.h"
#include "world/Node.h"
#include "world/ObjectBase.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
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

std::vector<std::string> sampleSwitchNames() {
    std::vector<std::string> names;
    const char *text = getenv("VELORIN_SAMPLE_SWITCHES");
    std::istringstream stream(text != nullptr ? text : "");
    for (std::string name; stream >> name;)
        names.push_back(name);
    return names;
}

void reportPoint(const char *what, int id, const vec3 &p) {
    Log::message("sample: %s %d %.4f %.4f %.4f\n", what, id, p.x, p.y, p.z);
}

void runConsole(const std::string &line) {
    Velorin::Engine::get()->runConsole(line.c_str());
}

void showNodes(std::initializer_list<int> ids, int shown) {
    for (int id : ids) {
        Node *node = Node::getNode(id);
        if (node != nullptr)
            node->setEnabled(shown);
    }
}

// The terrain patch, which the world script makes, has no id of the world file.
void showTerrain(int shown) {
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    for (Node *node : nodes) {
        if (node->getType() == Node::OBJECT_TERRAIN)
            node->setEnabled(shown);
    }
}

// Hides the widgets of the GUI that show, and shows them again; one GUI at a time.
void showWidgets(const Gui *gui, int shown) {
    static std::vector<Widget *> hidden;
    for (Widget *widget : hidden)
        widget->setHidden(0);
    hidden.clear();
    for (int i = 0; !shown && gui != nullptr && i < gui->getNumChilds(); i++) {
        Widget *widget = gui->getChild(i);
        if (!widget->isHidden()) {
            widget->setHidden(1);
            hidden.push_back(widget);
        }
    }
}

// The switches the test turns over one frame each: the world's nodes of a subsystem, the
// screen's window, the panel's movie, the Sepia button's post effect (switched on) and the
// reflections' console variable (queued a frame ahead, as console lines run).
struct SampleSwitch {
    const char *name;
    void (*show)(int on);
    const char *console;
};

const SampleSwitch SAMPLE_SWITCHES[] = {
    {"window", [](int on) { showWidgets(engine_globals.gui, on); }, nullptr},
    {"movie",
     [](int on) {
         auto *panel = dynamic_cast<ObjectGui *>(Node::getNode(6001));
         showWidgets(panel != nullptr ? panel->getGui() : nullptr, on);
     },
     nullptr},
    {"smoke", [](int on) { showNodes({3001}, on); }, nullptr},
    {"water",
     [](int on) {
         showNodes({2032, 2033}, on);
     },
     nullptr},
    {"grass", [](int on) { showNodes({3003}, on); }, nullptr},
    {"terrain", [](int on) { showTerrain(on); }, nullptr},
    {"walker", [](int on) { showNodes({4005}, on); }, nullptr},
    {"sky", [](int on) { showNodes({7001}, on); }, nullptr},
    {"billboards", [](int on) { showNodes({3002}, on); }, nullptr},
    {"sepia", [](int on) { engine_globals.render->setPostMaterials(on ? "" : "sample_sepia"); },
     nullptr},
    {"reflection", nullptr, "render_skip_reflection"},
};

const SampleSwitch *findSwitch(const std::string &name) {
    for (const SampleSwitch &entry : SAMPLE_SWITCHES) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

// The frames grabbed after the round trip, and how many frames up to each are drawn.
const int LATE_GRABS[] = {300, 600};
const int DRAWN_AHEAD = 5;
const int SWITCH_START = 601;

bool drawnAhead(int frame, int grab) {
    return frame > grab - DRAWN_AHEAD && frame <= grab;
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
        if (frame == 59)
            runConsole("video_grab frame60.png");
        if (physics_off)
            updateWithoutPhysics();
        else if (frame <= 102)
            updateRoundTrip();
        else
            updateLate();
    }
    void render() override {}
    void gui() override {}
    void physics() override {}
    void swap() override {}

private:
    void updateWithoutPhysics() {
        // Every frame: loading the world brings the physics' own settings.
        engine_globals.physics->setEnabled(0);
        engine_globals.render->setEnabled(drawnAhead(frame, 60));
        if (frame == 61)
            App::get()->quit();
    }

    void updateRoundTrip() {
        switch (frame) {
        case 89:
            runConsole("video_grab before.png");
            break;
        case 90:
            reportRoute();
            runConsole("state_save sampletest noscreenshot && video_grab next.png");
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
            runConsole("state_restore sampletest && video_grab after.png");
            break;
        case 101:
            reportNodes("restored");
            break;
        case 102:
            engine_globals.sound->setEnabled(0);
            engine_globals.render->setEnabled(0);
            break;
        default:
            break;
        }
    }

    void updateLate() {
        if (frame < SWITCH_START) {
            int drawn = 0;
            for (int grab : LATE_GRABS) {
                drawn |= drawnAhead(frame, grab);
                if (frame == grab - 1)
                    runConsole("video_grab frame" + std::to_string(grab) + ".png");
            }
            engine_globals.render->setEnabled(drawn);
            return;
        }
        // The world holds still while the switches turn: two frames differ by the switch alone.
        engine_globals.render->setEnabled(1);
        engine_globals.game->setEnabled(0);
        engine_globals.physics->setEnabled(0);
        const size_t turn = size_t(frame - SWITCH_START) / 3;
        if (turn >= switches.size()) {
            App::get()->quit();
            return;
        }
        turnSwitch(switches[turn], (frame - SWITCH_START) % 3);
        if (turn > 0 && (frame - SWITCH_START) % 3 == 0)
            turnSwitch(switches[turn - 1], 3);
    }

    /* Step 0 has the next frame grabbed as it is, step 1 the one after it with the switch off,
     * step 2 draws that frame with it off, step 3 turns it back.
     */
    static void turnSwitch(const std::string &name, int step) {
        const SampleSwitch *entry = findSwitch(name);
        if (entry == nullptr) {
            Log::error("sample: no switch \"%s\"\n", name.c_str());
            return;
        }
        if (step == 0)
            runConsole("video_grab on_" + name + ".png");
        if (step == 1) {
            std::string grab = "video_grab off_" + name + ".png";
            runConsole(entry->console != nullptr ? std::string(entry->console) + " 1 && " + grab
                                                 : grab);
        }
        if (step == 2 && entry->console != nullptr)
            runConsole(std::string(entry->console) + " 0");
        if (entry->show != nullptr && step >= 2)
            entry->show(step == 3);
    }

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
    const std::vector<std::string> switches = sampleSwitchNames();
    const bool physics_off = getenv("VELORIN_SAMPLE_PHYSICS") != nullptr &&
                             std::strcmp(getenv("VELORIN_SAMPLE_PHYSICS"), "0") == 0;
    int frame = 0;
};

} // namespace

extern "C" Plugin *CreatePlugin() {
    return new SamplePlugin();
}

extern "C" void ReleasePlugin(Plugin *plugin) {
    delete plugin;
}
