// The engine.visualizer functions in their registration order, and the wrappers that build
// bounds and check the surface numbers of objects.

#include "bindings/render/RenderInterpreter.h"

#include "bindings/world/LibraryRows.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "objects/Object.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "script/ScriptError.h"

namespace {

// Gives the wrappers below the current visualizer. They are plain functions with no object of
// their own, so they read the global again on each call. The callers dereference the result at
// once, which is why a null visualizer has to end in script_error here. The caller's name goes
// into the message as passed, for example "visualizer_render_bound_box(): visualizer is NULL".
Visualizer *scriptVisualizer(const char *caller) {
    if (engine_globals.visualizer == nullptr)
        script_error("%s(): visualizer is NULL\n", caller);
    return engine_globals.visualizer;
}

// Scripts pass a box as two corner points, while the renderer takes a BoundBox; this wrapper
// exists to join the two.
void visualizer_render_bound_box(const vec3 &min, const vec3 &max, const mat4 &transform,
                                 const vec4 &color) {
    // The BoundBox is a temporary that lives until the end of this statement, so it is valid for
    // the whole of renderBoundBox but not after it.
    scriptVisualizer("visualizer_render_bound_box")
        ->renderBoundBox(BoundBox(min, max), transform, color);
}

void visualizer_render_bound_sphere(const vec3 &center, float radius, const mat4 &transform,
                                    const vec4 &color) {
    // The sphere is built in place from centre and radius and, like the box above, lasts just for
    // this call.
    scriptVisualizer("visualizer_render_bound_sphere")
        ->renderBoundSphere(BoundSphere(center, radius), transform, color);
}

// The object's surface number, -1 (every surface) where the row takes it: the renderer reads
// the surface long after the call.
template <int lowest>
int checkedSurface(const char *function, const Object *object, int surface) {
    // With three surfaces and lowest -1, the numbers -1, 0, 1 and 2 pass while -2 and 3 are
    // refused; with lowest 0, -1 is refused too. On an object without surfaces, lowest 0 refuses
    // every number. The object is dereferenced here, so a null one must be stopped earlier, by the
    // object check on the row.
    if (surface < lowest || surface >= object->getNumSurfaces())
        script_error("Visualizer::%s(): bad surface %d\n", function, surface);
    // Handing the number back unchanged lets callers put the check straight into the argument
    // list.
    return surface;
}

// The one surface wrapper that accepts -1, drawing every surface of the object.
void visualizer_render_object_surface(Object *object, int surface, const vec4 &color) {
    // One name serves both error messages, so scripts see the function as they called it:
    // "renderObjectSurface(): visualizer is NULL" or "Visualizer::renderObjectSurface(): bad
    // surface 3".
    const char *name = "renderObjectSurface";
    scriptVisualizer(name)->renderObjectSurface(object, checkedSurface<-1>(name, object, surface),
                                                color);
}

void visualizer_render_object_surface_bound_box(const Object *object, int surface,
                                                const vec4 &color) {
    const char *name = "renderObjectSurfaceBoundBox";
    // A bound is drawn for one given surface, so the lowest number is 0 and the -1 of
    // renderObjectSurface is an error here.
    scriptVisualizer(name)->renderObjectSurfaceBoundBox(
        object, checkedSurface<0>(name, object, surface), color);
}

void visualizer_render_object_surface_bound_sphere(const Object *object, int surface,
                                                   const vec4 &color) {
    const char *name = "renderObjectSurfaceBoundSphere";
    // The same range as for the box: 0 up to the number of surfaces minus one.
    scriptVisualizer(name)->renderObjectSurfaceBoundSphere(
        object, checkedSurface<0>(name, object, surface), color);
}

using VisualizerRows = LibraryRows<Visualizer>;

// The first 9 of the library's 47 functions. The two matrix setters carry the finite check, and
// getScale is the one getter here that does.
void addViewRows(VisualizerRows &rows) {
    rows.member("setEnabled", &Visualizer::setEnabled);
    rows.member("isEnabled", &Visualizer::isEnabled);
    rows.member("setSize", &Visualizer::setSize);
    rows.member("getSize", &Visualizer::getSize);
    rows.member("setProjection", &Visualizer::setProjection, ExternCheck::finite());
    rows.member("getProjection", &Visualizer::getProjection);
    rows.member("setModelview", &Visualizer::setModelview, ExternCheck::finite());
    rows.member("getModelview", &Visualizer::getModelview);
    rows.member("getScale", &Visualizer::getScale, ExternCheck::finite());
}

// Every shape takes finite points, sizes, matrices and colours.
void addShapeRows(VisualizerRows &rows) {
    // One check object is shared by all 26 rows of this group, so a new shape should be given it
    // as well.
    const auto finite = ExternCheck::finite();
    rows.member("renderPoint2D", &Visualizer::renderPoint2D, finite);
    rows.member("renderPoint3D", &Visualizer::renderPoint3D, finite);
    rows.member("renderLine2D", &Visualizer::renderLine2D, finite);
    rows.member("renderLine3D", &Visualizer::renderLine3D, finite);
    rows.member("renderTriangle2D", &Visualizer::renderTriangle2D, finite);
    rows.member("renderTriangle3D", &Visualizer::renderTriangle3D, finite);
    rows.member("renderQuad2D", &Visualizer::renderQuad2D, finite);
    rows.member("renderQuad3D", &Visualizer::renderQuad3D, finite);
    rows.member("renderVector", &Visualizer::renderVector, finite);
    rows.member("renderDirection", &Visualizer::renderDirection, finite);
    rows.member("renderBox", &Visualizer::renderBox, finite);
    rows.member("renderFrustum", &Visualizer::renderFrustum, finite);
    rows.member("renderCircle", &Visualizer::renderCircle, finite);
    rows.member("renderSector", &Visualizer::renderSector, finite);
    rows.member("renderCone", &Visualizer::renderCone, finite);
    rows.member("renderSphere", &Visualizer::renderSphere, finite);
    rows.member("renderCapsule", &Visualizer::renderCapsule, finite);
    rows.member("renderCylinder", &Visualizer::renderCylinder, finite);
    rows.member("renderEllipse", &Visualizer::renderEllipse, finite);
    rows.member("renderSolidBox", &Visualizer::renderSolidBox, finite);
    rows.member("renderSolidSphere", &Visualizer::renderSolidSphere, finite);
    rows.member("renderSolidCapsule", &Visualizer::renderSolidCapsule, finite);
    rows.member("renderSolidCylinder", &Visualizer::renderSolidCylinder, finite);
    rows.member("renderSolidEllipse", &Visualizer::renderSolidEllipse, finite);
    // These two go through wrappers because the Visualizer methods take a BoundBox and a
    // BoundSphere, which the wrappers build from vectors and a radius.
    rows.wrapper("renderBoundBox", &visualizer_render_bound_box, nullptr, finite);
    rows.wrapper("renderBoundSphere", &visualizer_render_bound_sphere, nullptr, finite);
}

// The members follow their node, object, probe and sector: each must name one.
void addNodeRows(VisualizerRows &rows) {
    const auto finite = ExternCheck::finite();
    // The 1 is the place of the checked argument, which comes first in these functions. The node
    // and object checks are named because several rows use them; those for the probe and the
    // sector serve one row each and are written in place.
    const auto node = ExternCheck::object(1, "node");
    const auto object = ExternCheck::object(1, "object");
    rows.member("renderNodeBoundBox", &Visualizer::renderNodeBoundBox, node, finite);
    rows.member("renderNodeBoundSphere", &Visualizer::renderNodeBoundSphere, node, finite);
    // The object check is essential on the three surface rows: checkedSurface calls getNumSurfaces
    // on the object without testing it for null.
    rows.wrapper("renderObjectSurfaceBoundBox", &visualizer_render_object_surface_bound_box,
                 nullptr, object, finite);
    rows.wrapper("renderObjectSurfaceBoundSphere", &visualizer_render_object_surface_bound_sphere,
                 nullptr, object, finite);
    rows.member("renderBoxHandler", &Visualizer::renderBoxHandler, node, finite);
    rows.member("renderSphereHandler", &Visualizer::renderSphereHandler, node, finite);
    rows.member("renderLightProbHandler", &Visualizer::renderLightProbHandler,
                ExternCheck::object(1, "probe"), finite);
    rows.member("renderObject", &Visualizer::renderObject, object, finite);
    rows.wrapper("renderObjectSurface", &visualizer_render_object_surface, nullptr, object, finite);
    rows.member("renderWorldSectorObjectSurfaces", &Visualizer::renderWorldSectorObjectSurfaces,
                ExternCheck::object(1, "sector"), finite);
    // The message functions carry no object check, just the finite one. They stand in this group
    // because they close the registration order.
    rows.member("renderMessage2D", &Visualizer::renderMessage2D, finite);
    rows.member("renderMessage3D", &Visualizer::renderMessage3D, finite);
}

} // namespace

void addVisualizerFunctions(Interpreter *interpreter) {
    // The library is added first, since the rows below are registered into it under the same name.
    interpreter->addExternLibrary("engine.visualizer");
    // All three groups append through this one local object, so their call order is the order of
    // the functions: 9, then 26, then 12.
    VisualizerRows rows(interpreter, "engine.visualizer", "Visualizer", engine_globals.visualizer);
    addViewRows(rows);
    addShapeRows(rows);
    addNodeRows(rows);
}
