// The billboard's draw: runs of records with one material written into the shared dynamic mesh
// as quads and drawn with one call per FLUSH_VERTICES.

#include "objects/ObjectBillboard.h"
#include "objects/RenderSurface.h"

#include "math/Mat4.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "render/resources/MeshDynamic.h"

namespace {

// Four vectors of four floats: origin, x axis and z axis in view space, then the corner.
const MeshDynamicAttribute billboard_format[] = {
    {0, MeshDynamic::TYPE_FLOAT, 4},
    {16, MeshDynamic::TYPE_FLOAT, 4},
    {32, MeshDynamic::TYPE_FLOAT, 4},
    {48, MeshDynamic::TYPE_FLOAT, 4},
};

// Uploads and draws what the mesh holds; its triangles go to the frame's counters.
void draw_mesh(Render *render, MeshDynamic *mesh) {
    // The mesh reports how many triangles it drew, so the counters follow what was really
    // submitted.
    render->addTriangles(mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1));
    render->addDips(1);
}

} // namespace

void ObjectBillboard::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}

MeshDynamic *ObjectBillboard::resolve_mesh() {
    MeshDynamic *m = engine_globals.render_manager->getMeshDynamic(mesh.getId());
    if (m == nullptr) {
        mesh = engine_globals.render_manager->loadMeshDynamic("object_billboard", 1);
        m = mesh.get();
    }
    // The mesh is shared by name, so its layout is tested on each call; one without four
    // attributes gets the billboard layout.
    if (m != nullptr && m->getNumAttributes() != 4)
        m->setVertexFormat(billboard_format, 4);
    return m;
}

RenderSurface *ObjectBillboard::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    MeshDynamic *m = resolve_mesh();
    if (render == nullptr || m == nullptr)
        return surface->next;
    // The shared mesh can still hold quads from an earlier draw, so each run starts from an empty
    // one.
    m->clearVertex();
    m->clearIndices();
    RenderRenderer *renderer = render->getRenderer();
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    RenderState *state = render->getState();
    int cull_face = state->getCullFace();
    state->setCullFace(RenderState::CULL_NONE);
    state->flushShader();
    int surfaces = 0;
    RenderSurface *next = surface;
    // The first record is surface itself, so the loop adds at least one quad. The run ends at the
    // first record of another type or material, and that record is returned for the caller to go
    // on from.
    while (next != nullptr && next->type == surface->type && next->material == surface->material) {
        static_cast<ObjectBillboard *>(next->object)->add_quad(m, this);
        surfaces++;
        next = next->next;
    }
    draw_mesh(render, m);
    render->addSurfaces(surfaces);
    state->setCullFace(cull_face);
    return next;
}

void ObjectBillboard::add_quad(MeshDynamic *m, ObjectBillboard *first) {
    // A billboard drawn in another's run takes over its mesh handle, so its own later resolve_mesh
    // can look the mesh up by id.
    if (mesh.getId() != first->mesh.getId())
        mesh = first->mesh;
    // The test is strict and comes before the quad is added: at 8192 vertices one more quad goes
    // in, and the next call draws 8196 vertices, 2049 quads. The final draw in render therefore
    // has at least one quad left.
    if (m->getNumVertex() > FLUSH_VERTICES) {
        draw_mesh(engine_globals.render, m);
        m->clearVertex();
        m->clearIndices();
    }
    mat4 mv;
    mul4(mv, engine_globals.render->getRenderer()->getModelview(), getWorldTransform());
    int v = m->getNumVertex();
    // With v at 4 the triangles are 4, 5, 6 and 6, 7, 4.
    for (int index : {v, v + 1, v + 2, v + 2, v + 3, v})
        m->addIndex(index);
    float w2 = width * 0.5f;
    float h2 = height * 0.5f;
    const vec4 &tc = texcoord;
    // Width 2, height 1 and offset (3, 0) put the corners at x 4 and 2, y 0.5 and -0.5. A texcoord
    // of (0.5, 0.5, 0.5, 0) maps them to s 1 and 0.5, t 0 on the upper edge and 0.5 on the lower.
    const vec4 corners[4] = {
        vec4(offset.x + w2, offset.y + h2, tc.x + tc.z, tc.w),
        vec4(offset.x - w2, offset.y + h2, tc.z, tc.w),
        vec4(offset.x - w2, offset.y - h2, tc.z, tc.y + tc.w),
        vec4(offset.x + w2, offset.y - h2, tc.x + tc.z, tc.y + tc.w),
    };
    for (const vec4 &corner : corners) {
        // The view-space axes go into every vertex, so billboards with different transforms fit in
        // one call. The spare fourth floats carry offset.z, the axis mode and the screen flag.
        m->addVertexFloat(0, mv.m03, mv.m13, mv.m23, offset.z);
        m->setVertexFloat(1, mv.m00, mv.m10, mv.m20, float(get_axis_mode()));
        m->setVertexFloat(2, mv.m02, mv.m12, mv.m22, screen ? 1.0f : 0.0f);
        m->setVertexFloat(3, &corner.x, 4);
    }
}
