/*
 * Moves a node along a spline as time passes, taking its position and, with orientation set, its
 * whole transform from the curve. While playing, each accepted flush lets advance step the time by
 * speed and frame time, wrap or stop it at the ends, and hand it to setFrame, which stores it and
 * places the node. play itself moves nothing: it rewinds a finished run and sets the flag that
 * flush reads. The spline's name is kept beside the spline because files and saved states hold the
 * name, not the frames.
 */
#include "world/WorldTransform.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

FactoryCreator<Node, WorldTransform> transform_creator(Node::WORLD_TRANSFORM);

// Below this the time counts as lying on an end of the spline when play restarts it.
constexpr float TRANSFORM_END_EPSILON = 1e-6f;

// An optional float child: 1 when absent or read, 0 (logged) when not finite.
int transform_load_float(const Xml *xml, const char *name, float &value) {
    if (!xml->isChild(name))
        return 1;
    float v = xml->getChild(name)->getFloatData();
    if (!std::isfinite(v)) {
        Log::error("WorldTransform::loadWorld(): bad %s\n", name);
        return 0;
    }
    value = v;
    return 1;
}

void transform_load_flag(const Xml *xml, const char *name, int &value) {
    if (xml->isChild(name))
        value = xml->getChild(name)->getBoolData() != 0;
}

} // namespace

WorldTransform::WorldTransform() : Node(WORLD_TRANSFORM) {}

WorldTransform::WorldTransform(const char *name) : WorldTransform() {
    spline_name = name;
    spline.load(name);
}

WorldTransform::~WorldTransform() = default;

void WorldTransform::setRadius(float radius) {
    bounds.setRadius(radius);
    update_spatial();
}

// The time is stored as given, neither wrapped nor checked; advance does both before it calls
// here.
void WorldTransform::setFrame(float t) {
    time = t;
    mat4 transform;
    if (orientation) {
        transform = spline.getTransform(t, loop);
    } else {
        // Only the translation is replaced, so a rotation or scale the node already has survives
        // the move.
        transform = Node::getTransform();
        transform.setTranslate(spline.getPosition(t, loop));
    }
    setTransform(transform);
}

void WorldTransform::play() {
    // A run without loop ends with its time exactly on an end. With a duration of 10 and speed 1
    // it stops at 10, and without the rewind the next step would pass 10 and stop at once; a
    // negative speed restarts from 10 instead. A node already playing is not rewound.
    if (!playing && spline.getNumFrames() > 1) {
        float duration = spline.getFrameTime(spline.getNumFrames() - 1);
        if (speed > 0.0f && time > duration - TRANSFORM_END_EPSILON)
            time = 0.0f;
        else if (speed < 0.0f && time < TRANSFORM_END_EPSILON)
            time = duration;
    }
    playing = 1;
}

void WorldTransform::flush(float ifps) {
    if (!need_flush())
        return;
    // One frame or none gives no path to follow, so the node stays where it is though the playing
    // flag remains set. The caller's test also keeps the index of the last frame valid in advance.
    if (playing && spline.getNumFrames() > 1)
        advance(ifps);
    Node::flush(ifps);
}

// A spline whose frames all lie at time 0 has no duration to wrap round or divide by: the node
// stays at the first frame instead of taking a NaN time.
void WorldTransform::advance(float ifps) {
    float duration = spline.getFrameTime(spline.getNumFrames() - 1);
    // Written as a negated test so that a NaN duration is caught here too.
    if (!(duration > 0.0f)) {
        setFrame(0.0f);
        return;
    }
    float t = time + speed * ifps;
    // Scripts set the time and speed: a NaN or infinite step has no place on the spline.
    if (!std::isfinite(t))
        return;
    if (t < 0.0f) {
        if (!loop) {
            // setFrame puts both the node and the stored time exactly on the end, which is what
            // play looks for when it restarts the run.
            setFrame(0.0f);
            playing = 0;
            return;
        }
        // Whole durations are taken off first, then the rest is counted back from the end. With a
        // duration of 10, -3 gives 7 and so does -13, since ceil(-1.3) is -1 and leaves -3.
        // Exactly -10 gives 10, not 0.
        time = duration + (t - std::ceil(t / duration) * duration);
    } else if (t > duration) {
        if (!loop) {
            setFrame(duration);
            playing = 0;
            return;
        }
        // With a duration of 10, a time of 23 becomes 3 and 20 becomes 0; a time equal to the
        // duration does not come here and stays on the last frame.
        time = std::fmod(t, duration);
    } else {
        time = t;
    }
    setFrame(time);
}

void WorldTransform::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    const vec4 color(1.0f, 0.0f, 0.0f, 1.0f);
    // The spline's positions are in the space of the parent, as is the transform setFrame sets, so
    // the path is drawn through the parent's transform and not the node's own.
    mat4 parent = getParent() != nullptr ? getParent()->getChildTransform() : mat4_identity;
    int num = spline.getNumFrames();
    for (int i = 1; i < num; i++)
        visualizer->renderLine3D(parent * spline.getFramePosition(i - 1),
                                 parent * spline.getFramePosition(i), color);
    // A looping spline also gets the line that joins its last frame to its first.
    if (loop && num > 1)
        visualizer->renderLine3D(parent * spline.getFramePosition(0),
                                 parent * spline.getFramePosition(num - 1), color);
    bounds.render(getWorldTransform());
}

Node *WorldTransform::clone() const {
    WorldTransform *node = new WorldTransform();
    node->spline_name = spline_name;
    // The frames are copied from this node's spline, so the clone does not load the name again.
    node->spline.copy(&spline);
    node->setRadius(bounds.radius);
    node->orientation = orientation;
    node->loop = loop;
    node->time = time;
    node->speed = speed;
    node->playing = playing;
    copy(node);
    return node;
}

int WorldTransform::loadWorld(const Xml *xml) {
    if (!xml->isChild("spline")) {
        Log::error("WorldTransform::loadWorld(): can't find spline node\n");
        return 0;
    }
    // The locals start from the current values, so an absent element changes nothing, and the
    // time, speed and spline are replaced only once the numbers have passed their checks.
    float t = time, s = speed;
    if (!bounds.load(xml, "WorldTransform::loadWorld") || !transform_load_float(xml, "time", t) ||
        !transform_load_float(xml, "speed", s))
        return 0;
    spline_name = xml->getChild("spline")->getData();
    spline.load(spline_name.get());
    // The radius was loaded straight into the bounds without setRadius, so the index has to be
    // told here.
    update_spatial();
    transform_load_flag(xml, "orientation", orientation);
    transform_load_flag(xml, "loop", loop);
    transform_load_flag(xml, "playing", playing);
    time = t;
    speed = s;
    return Node::loadWorld(xml);
}

int WorldTransform::saveWorld(Xml *xml) const {
    xml->addChild("spline")->setData(spline_name.get());
    bounds.save(xml);
    // A value is written only when it differs from orientation on, loop off, time 0, speed 1 and
    // not playing. The class's initial values must agree with these, because loadWorld leaves a
    // member alone when its element is absent.
    if (!orientation)
        xml->addChild("orientation")->setBoolData(0);
    if (loop)
        xml->addChild("loop")->setBoolData(1);
    if (time != 0.0f)
        xml->addChild("time")->setFloatData(time);
    if (speed != 1.0f)
        xml->addChild("speed")->setFloatData(speed);
    if (playing)
        xml->addChild("playing")->setBoolData(1);
    return Node::saveWorld(xml);
}

int WorldTransform::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(spline_name.get());
    out.f32(bounds.radius);
    out.byte(orientation);
    out.byte(loop);
    out.f32(time);
    out.f32(speed);
    out.byte(playing);
    return out.ok && Node::saveState(stream);
}

int WorldTransform::restoreState(Stream &stream) {
    StateReader in(stream);
    String name;
    float radius = 0.0f, t = 0.0f, s = 0.0f;
    unsigned char orient = 0, looped = 0, played = 0;
    in.text(name);
    in.f32(radius);
    in.byte(orient);
    in.byte(looped);
    in.f32(t);
    in.f32(s);
    in.byte(played);
    // One test after the last read covers the whole record, before any member is touched.
    if (!in.ok) {
        Log::error("WorldTransform::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!NodeRadius::restore(radius, "WorldTransform::restoreState"))
        return 0;
    if (!std::isfinite(t) || !std::isfinite(s)) {
        Log::error("WorldTransform::restoreState(): bad time or speed\n");
        return 0;
    }
    spline_name = name;
    spline.load(spline_name.get());
    setRadius(radius);
    orientation = orient != 0;
    loop = looped != 0;
    // The time is set without setFrame, so the spline does not place the node here; that waits for
    // the next setFrame, called directly or by a playing flush.
    time = t;
    speed = s;
    playing = played != 0;
    return Node::restoreState(stream);
}
