// The terrain object's drawing: the surfaces the pass sees, in three stages of decreasing
// detail (patches, surface-level meshes, the coarse grid), each begun by the terrain materials
// and counted into the render's statistics.

#include "objects/ObjectTerrain.h"

#include "objects/ObjectTerrainMaterial.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/Terrain.h"
#include "world/Light.h"

// Gathers what findSurfaces needs from the renderer's present state. The occluder is held by
// address, so a view is good only while the renderer lives; draw takes a new one each time.
ObjectTerrainView ObjectTerrainView::current(const Render &render) {
    const RenderRenderer *renderer = render.getRenderer();
    ObjectTerrainView view;
    const vec4 &camera = renderer->getCameraPosition();
    view.camera = vec3(camera.x, camera.y, camera.z);
    view.modelview = renderer->getModelview();
    view.frustum = renderer->getFrustum();
    view.occluder = &renderer->getOccluder();
    view.distance_scale = render.getDistanceScale();
    view.shadow_distance = render.getShadowDistance();
    return view;
}

// Runs the three stages over one list of surfaces and returns their summed triangles. A null box
// means no limit; an unloaded terrain or a null render gives 0.
int ObjectTerrain::draw(int pass, RenderSurface *surface, const BoundBox *box) {
    Render *render = engine_globals.render;
    if (!terrain->isLoaded() || render == nullptr)
        return 0;
    terrain->setMaterial(material.get());
    const TerrainRenderList &list = findSurfaces(pass, ObjectTerrainView::current(*render));
    Material *inherited = getMaterialInherit(0);
    int triangles = 0;
    // The box decides in each stage which of the two Terrain methods runs. The counters are read
    // right after it, before the next stage draws.
    auto stage = [&](int kind, int (Terrain::*all)(const TerrainRenderList &),
                     int (Terrain::*within)(const TerrainRenderList &, const BoundBox &)) {
        material->beginStage(kind, pass, surface, inherited);
        Terrain &t = *terrain.get();
        box != nullptr ? (t.*within)(list, *box) : (t.*all)(list);
        render->addTriangles(t.getNumTriangles());
        render->addDips(t.getNumDips());
        triangles += t.getNumTriangles();
    };
    // Each name is given twice because the parameter types pick different overloads: the first
    // takes the list alone, the second the list and a box.
    stage(ObjectTerrainMaterial::STAGE_DETAIL, &Terrain::renderPatches, &Terrain::renderPatches);
    stage(ObjectTerrainMaterial::STAGE_COARSE, &Terrain::renderSurfaces, &Terrain::renderSurfaces);
    stage(ObjectTerrainMaterial::STAGE_DISTANT, &Terrain::renderCoarse, &Terrain::renderCoarse);
    return triangles;
}

RenderSurface *ObjectTerrain::render(int pass, RenderSurface *surface) {
    // Repeats draw's own test so that a skipped draw keeps the previous num_triangles instead of
    // storing 0. The sphere and light overloads drop the count.
    if (terrain->isLoaded() && engine_globals.render != nullptr)
        num_triangles = draw(pass, surface, nullptr);
    return surface->next;
}

RenderSurface *ObjectTerrain::render(int pass, const BoundSphere &bs, RenderSurface *surface) {
    // The sphere arrives in world space; the inverse world transform brings it into the terrain's
    // space before it is boxed.
    BoundBox box(BoundSphere(bs, getIWorldTransform()));
    draw(pass, surface, &box);
    return surface->next;
}

RenderSurface *ObjectTerrain::render(int pass, Light *light, RenderSurface *surface) {
    // Read the product right to left: the light's box goes from light space to world space, then
    // into the terrain's space.
    BoundBox box(light->getBoundBox(), getIWorldTransform() * light->getWorldTransform());
    draw(pass, surface, &box);
    return surface->next;
}

RenderSurface *ObjectTerrain::renderShadow(int pass, RenderSurface *surface) {
    return render(pass, surface);
}

RenderSurface *ObjectTerrain::renderShadow(int pass, const BoundSphere &bs,
                                           RenderSurface *surface) {
    return render(pass, bs, surface);
}

RenderSurface *ObjectTerrain::renderShadow(int pass, Light *light, RenderSurface *surface) {
    return render(pass, light, surface);
}
