// ObjectMeshSkinned drawing: the per-frame GPU skinning step of a run and the run itself, with
// the bone data of each object's instance handed to the shader.
//
// A run is the record given and the records after it of the same node type, mesh entry,
// material and surface. With GPU transforming the mesh has skinned every instance of the run
// in renderPrepare and each record draws its own instance. Otherwise the shader skins: with
// instancing the run's transforms and bone data are packed into the render's buffers for as
// many instances as they hold, else each record draws with its own bone data.

#include "objects/ObjectMeshSkinned.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Vector.h"
#include "math/Simd.h"
#include "objects/RenderSurface.h"
#include "physics/BodyRagDoll.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/MeshSkinned.h"

#include <algorithm>
#include <cstring>

namespace {

// The render's console variable that picks the bone data format, found once by name.
int object_mesh_skinned_dual_quaternions() {
    static ConsoleVariable<int> *variable = [] {
        for (ConsoleVariableBase *v = ConsoleVariableBase::getHead(); v; v = v->getNext()) {
            if (std::strcmp(v->getName(), "render_use_dual_quaternions") == 0)
                return dynamic_cast<ConsoleVariable<int> *>(v);
        }
        return static_cast<ConsoleVariable<int> *>(nullptr);
    }();
    return variable != nullptr && *variable->get() != 0;
}

// Records that share the skinning step: the same node type, mesh entry and surface.
int object_mesh_skinned_shares(const RenderSurface *first, const RenderSurface *record) {
    return record != nullptr && record->type == first->type &&
           record->resource == first->resource && record->surface == first->surface;
}

// Records that share the draw: the material as well.
int object_mesh_skinned_joins(const RenderSurface *first, const RenderSurface *record) {
    return object_mesh_skinned_shares(first, record) && record->material == first->material;
}

ObjectMeshSkinned *object_mesh_skinned_of(const RenderSurface *record) {
    return static_cast<ObjectMeshSkinned *>(record->object);
}

// The object's bone data for the record's surface, brought up to date.
const vec4 *object_mesh_skinned_bones(MeshSkinned *m, const RenderSurface *record) {
    return m->getSurfaceBones(record->surface, object_mesh_skinned_of(record)->get_instance());
}

void object_mesh_skinned_write_rows(Render *render, int k, const RenderSurface *record) {
    float *rows = static_cast<float *>(render->getInstanceData());
    Simd::mulMat4Rows(rows + k * 12, render->getRenderer()->getModelview(), &record->transform, 1);
}

void object_mesh_skinned_set_vectors(RenderState *state, const char *name, const vec4 *values,
                                     int count) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloatArray(location, &values->x, 4, count);
}

void object_mesh_skinned_set_float(RenderState *state, const char *name, float value) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloat(location, value);
}

void object_mesh_skinned_set_vec3(RenderState *state, const char *name, const vec3 &value) {
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterVec3(location, value.x, value.y, value.z);
}

// The ragdoll that moves the record's object, null for any other body.
BodyRagDoll *object_mesh_skinned_ragdoll(const RenderSurface *record) {
    Body *body = record->object->getBody();
    return body != nullptr && body->getType() == Body::BODY_RAG_DOLL
               ? static_cast<BodyRagDoll *>(body)
               : nullptr;
}

int object_mesh_skinned_patches(const Render *render, const Material *material) {
    if (!render->getTessellation() || material == nullptr)
        return 0;
    int state = material->findState("tessellation");
    return state != -1 && material->getStateValue(state) != 0;
}

} // namespace

RenderSurface *ObjectMeshSkinned::renderPrepare(RenderSurface *surface) {
    MeshSkinned *m = animated();
    Render *render = engine_globals.render;
    if (m == nullptr || render == nullptr)
        return surface->next;
    m->setDualQuaternions(object_mesh_skinned_dual_quaternions());
    if (!render->getTransforming())
        return surface->next;
    ShortVector<int> ids;
    ids.append(instance);
    RenderSurface *next = surface->next;
    for (; object_mesh_skinned_shares(surface, next); next = next->next)
        ids.append(object_mesh_skinned_of(next)->get_instance());
    m->skinSurface(engine_globals.frame, surface->surface, ids.get(), ids.size());
    return next;
}

RenderSurface *ObjectMeshSkinned::renderShadow(int pass, RenderSurface *surface) {
    return render(pass, surface);
}

namespace {

// The drawing of one run, its counters and the mesh's binding around it.
class ObjectMeshSkinnedRun {
public:
    ObjectMeshSkinnedRun(MeshSkinned *mesh, RenderSurface *first)
        : mesh(mesh), first(first), render(engine_globals.render), state(render->getState()),
          renderer(render->getRenderer()), index(first->surface) {}

    void begin(int pass) {
        renderer->setShaderSurface(pass, first, first->shader, first->material);
        const RenderSurface *previous = first->previous;
        if (previous == nullptr || previous->type != first->type) {
            mesh->bind();
            mesh->enable();
        } else if (previous->resource != first->resource) {
            mesh->bind();
        }
        patches = object_mesh_skinned_patches(render, first->material);
        if (patches)
            mesh->setPatches(1);
    }

    RenderSurface *draw() {
        if (render->getTransforming())
            return drawTransformed();
        int vectors = mesh->getNumSurfaceBoneVectors(index);
        // An instance whose bone data alone would overflow the render's bone buffer is drawn
        // with its data set on the shader instead.
        if (render->getInstancing() && vectors <= 2 * render->getMaxBones())
            return drawInstanced(vectors);
        return drawEach(vectors);
    }

    RenderSurface *end(RenderSurface *next) {
        render->addTriangles(triangles);
        render->addSurfaces(surfaces);
        render->addDips(dips);
        if (patches)
            mesh->setPatches(0);
        if (next == nullptr || next->type != first->type) {
            mesh->disable();
            mesh->unbind();
        }
        return next;
    }

    // Every record of the run moved by a ragdoll draws once with its velocities scaled to the
    // motion blur's range; the others are passed over.
    RenderSurface *drawVelocity() {
        const int transforming = render->getTransforming();
        const int instanced = render->getInstancing();
        const float inv = 1.0f / render->getMotionBlurMaxVelocity();
        const int vectors = mesh->getNumSurfaceBoneVectors(index);
        Vector<vec3> velocities;
        Vector<vec4> packed;
        RenderSurface *record = first;
        for (; record == first || object_mesh_skinned_joins(first, record);
             record = record->next) {
            BodyRagDoll *ragdoll = object_mesh_skinned_ragdoll(record);
            if (ragdoll == nullptr)
                continue;
            if (record != first)
                renderer->setShaderTransform(*record->transform);
            if (instanced)
                singleInstance(record);
            if (transforming) {
                const vec3 center = ragdoll->get_center_of_mass();
                object_mesh_skinned_set_vec3(state, "s_mesh_center_of_mass",
                                             record->object->getIWorldTransform() * center);
                object_mesh_skinned_set_vec3(state, "s_mesh_linear_velocity",
                                             ragdoll->get_linear_velocity() * inv);
                object_mesh_skinned_set_vec3(state, "s_mesh_angular_velocity",
                                             ragdoll->get_angular_velocity(center) * inv);
                state->flushShader();
                triangles += instanced
                                 ? mesh->renderInstancedSurface(1, index, instanceOf(record))
                                 : mesh->renderSurface(index, instanceOf(record));
            } else {
                object_mesh_skinned_set_vectors(state, "s_mesh_bones",
                                                object_mesh_skinned_bones(mesh, record), vectors);
                // Three vectors per bone of the surface: center of mass, linear and angular
                // velocity of the body that moves it.
                if (ragdoll->get_bone_velocities(index, inv, velocities)) {
                    packed.resize(velocities.size());
                    for (int i = 0; i < velocities.size(); i++)
                        packed[i] = vec4(velocities[i], 0.0f);
                    object_mesh_skinned_set_vectors(state, "s_mesh_velocities", packed.get(),
                                                    packed.size());
                }
                state->flushShader();
                triangles += mesh->renderSurface(index, instanceOf(record));
            }
            surfaces++;
            dips++;
        }
        return record;
    }

private:
    // The record's transform as the one instance row, when the render wants it.
    void singleInstance(const RenderSurface *record) {
        if (!render->isInstancedSingle())
            return;
        object_mesh_skinned_write_rows(render, 0, record);
        renderer->setShaderInstances(static_cast<float *>(render->getInstanceData()), 1);
    }

    int instanceOf(const RenderSurface *record) const {
        return object_mesh_skinned_of(record)->get_instance();
    }

    // The instances were skinned by renderPrepare: each record draws its own.
    RenderSurface *drawTransformed() {
        int instanced = render->getInstancing();
        RenderSurface *record = first;
        for (; record == first || object_mesh_skinned_joins(first, record);
             record = record->next) {
            if (record != first)
                renderer->setShaderTransform(*record->transform);
            if (instanced)
                singleInstance(record);
            state->flushShader();
            triangles += instanced ? mesh->renderInstancedSurface(1, index, instanceOf(record))
                                   : mesh->renderSurface(index, instanceOf(record));
            surfaces++;
            dips++;
        }
        return record;
    }

    // As many instances as the bone buffer, the instance limits and the run allow.
    RenderSurface *drawInstanced(int vectors) {
        int capacity = 2 * render->getMaxBones();
        int limit = std::min(render->getMaxSkinnedInstances(), render->getMaxInstances());
        vec4 *bones = static_cast<vec4 *>(render->getBoneData());
        int count = 0;
        RenderSurface *record = first;
        for (; record == first || (object_mesh_skinned_joins(first, record) &&
                                   (count + 1) * vectors < capacity && count < limit);
             record = record->next) {
            object_mesh_skinned_write_rows(render, count, record);
            std::memcpy(bones + count * vectors, object_mesh_skinned_bones(mesh, record),
                        sizeof(vec4) * vectors);
            count++;
        }
        object_mesh_skinned_set_vectors(state, "s_mesh_bones", bones, count * vectors);
        if (count > 1 || render->isInstancedSingle()) {
            object_mesh_skinned_set_float(state, "s_mesh_num_bones", float(vectors));
            renderer->setShaderInstances(static_cast<float *>(render->getInstanceData()),
                                            count);
        }
        state->flushShader();
        triangles += mesh->renderInstancedSurface(count, index, instanceOf(first));
        surfaces += count;
        dips++;
        return record;
    }

    RenderSurface *drawEach(int vectors) {
        RenderSurface *record = first;
        for (; record == first || object_mesh_skinned_joins(first, record);
             record = record->next) {
            if (record != first)
                renderer->setShaderTransform(*record->transform);
            object_mesh_skinned_set_vectors(state, "s_mesh_bones",
                                            object_mesh_skinned_bones(mesh, record), vectors);
            state->flushShader();
            triangles += mesh->renderSurface(index, instanceOf(record));
            surfaces++;
            dips++;
        }
        return record;
    }

    MeshSkinned *mesh;
    RenderSurface *first;
    Render *render;
    RenderState *state;
    RenderRenderer *renderer;
    int index;
    int patches = 0;
    int triangles = 0;
    int surfaces = 0;
    int dips = 0;
};

// The run drawn for its pass, or for the velocity pass.
RenderSurface *object_mesh_skinned_draw(MeshSkinned *m, int pass, RenderSurface *surface,
                                        int velocity) {
    if (m == nullptr || engine_globals.render == nullptr || surface->surface >= m->getNumSurfaces())
        return surface->next;
    ObjectMeshSkinnedRun run(m, surface);
    run.begin(pass);
    return run.end(velocity ? run.drawVelocity() : run.draw());
}

} // namespace

RenderSurface *ObjectMeshSkinned::render(int pass, RenderSurface *surface) {
    return object_mesh_skinned_draw(animated(), pass, surface, 0);
}

int ObjectMeshSkinned::hasVelocity() const {
    const Body *body = getBody();
    return body != nullptr && body->getType() == Body::BODY_RAG_DOLL;
}

RenderSurface *ObjectMeshSkinned::renderVelocity(int pass, RenderSurface *surface) {
    return object_mesh_skinned_draw(animated(), pass, surface, 1);
}
