/*
 * Answers world-space queries about a spline that moves with its body. update_transform caches the
 * body's rotation and inverse matrix; the closest-point queries use the inverse to enter the
 * spline's space, and the current transform or cached rotation to return. The caches therefore
 * have to be refreshed with every change of placement. Files and states hold only the spline's
 * name, so points edited through getSpline are lost on reload, while clone keeps them.
 */
#include "physics/BodyRail.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/Spline.h"
#include "render/resources/StateStream.h"

namespace {

FactoryCreator<Body, BodyRail> body_rail_creator(Body::BODY_RAIL);

const vec4 RAIL_COLOR(1.0f, 1.0f, 0.0f, 1.0f);

} // namespace

// The spline is created here and never replaced, which is why the methods below use it without a
// null check.
BodyRail::BodyRail() : Body(BODY_RAIL), spline(std::make_unique<Spline>()) {}

BodyRail::BodyRail(Object *object) : BodyRail() {
    setObject(object, 1);
}

BodyRail::~BodyRail() = default;

int BodyRail::setSplineName(const char *name) {
    spline_name = name != nullptr ? name : "";
    return spline->load(spline_name.get());
}

void BodyRail::update_transform(int mode) {
    const mat4 &t = getTransform();
    rotation = quat(mat3(t));
    inverse_transform = inverse4(t);
    Body::update_transform(mode);
}

int BodyRail::getClosestSegment(const vec3 &point) const {
    if (spline->getNumFrames() == 0)
        return -1;
    return spline->getClosestFrame(inverse_transform * point);
}

float BodyRail::getClosestParameter(const vec3 &point) const {
    return spline->getClosestTime(inverse_transform * point);
}

vec3 BodyRail::getSplinePosition(float parameter) const {
    return getTransform() * spline->getPosition(parameter, 0);
}

quat BodyRail::getSplineOrientation(float parameter) const {
    return rotation * spline->getRotation(parameter, 0);
}

vec3 BodyRail::getClosestPosition(const vec3 &point) const {
    return getSplinePosition(getClosestParameter(point));
}

quat BodyRail::getClosestOrientation(const vec3 &point) const {
    return getSplineOrientation(getClosestParameter(point));
}

void BodyRail::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer) {
        const mat4 &t = getTransform();
        // N frames give N - 1 lines; with none or one the loop does not run.
        for (int i = 0; i + 1 < spline->getNumFrames(); i++)
            visualizer->renderLine3D(t * spline->getFramePosition(i),
                                     t * spline->getFramePosition(i + 1), RAIL_COLOR);
    }
    Body::renderVisualizer();
}

Body *BodyRail::clone(Object *object) const {
    auto *body = new BodyRail();
    body->setSplineName(spline_name.get());
    // Copied after the load, so the clone gets this body's current points even where they differ
    // from the file.
    body->spline->copy(spline.get());
    copy(body);
    body->setObject(object, 0);
    return body;
}

/******************************************************************************\
 *
 * Element and state
 *
\******************************************************************************/

int BodyRail::loadWorld(const Xml *xml) {
    if (!Body::loadWorld(xml))
        return 0;
    // Without the key the present path stays. A spline file that fails to load does not fail the
    // body.
    if (xml->isChild("spline"))
        setSplineName(xml->getChild("spline")->getData().get());
    return 1;
}

int BodyRail::saveWorld(Xml *xml) const {
    if (!spline_name.empty())
        xml->addChild("spline")->setData(spline_name.get());
    return Body::saveWorld(xml);
}

int BodyRail::saveState(Stream &stream) const {
    StateWriter out(stream);
    // The byte tells the reader whether a text follows; an empty name writes none.
    out.byte(spline_name.empty() ? 0 : 1);
    if (!spline_name.empty())
        out.text(spline_name.get());
    return out.ok && Body::saveState(stream);
}

int BodyRail::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char named = 0;
    String name;
    in.byte(named);
    if (in.ok && named != 0)
        in.text(name);
    if (!in.ok) {
        Log::error("BodyRail::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The name is read first, as it was written, but applied only once the base has succeeded, so
    // a failed restore keeps the old path.
    if (!Body::restoreState(stream))
        return 0;
    // A state without a name leaves no name and an empty path, not the ones before it.
    if (named != 0) {
        setSplineName(name.get());
    } else {
        spline_name = "";
        spline->clear();
    }
    return 1;
}
