// The render object's reflection records and procedural stamps, and their ageing at the end
// of each frame.

#include "render/core/Render.h"

#include "platform/EngineGlobals.h"

namespace {

// A reflection record stays valid, and a procedural texture rendered, this many frames after
// its last update.
constexpr int FRAME_RECORD_FRAMES = 64;

/* The frame number wraps to 0 after 2^30 - 1; an update from before the wrap gives a negative
 * difference and still counts as recent.
 */
int frame_record_recent(int frame) {
    return frame != -1 && engine_globals.frame - frame < FRAME_RECORD_FRAMES;
}

} // namespace

Render::ReflectionRecord &Render::update_reflection(Texture *texture) {
    ReflectionRecord &record = reflections.append(texture)->data;
    record.frame = engine_globals.frame;
    return record;
}

const Render::ReflectionRecord &Render::find_reflection(Texture *texture) const {
    static const ReflectionRecord none;
    auto *node = reflections.find(texture);
    return node ? node->data : none;
}

int Render::isReflectionValid(Texture *texture) const {
    const ReflectionRecord &record = find_reflection(texture);
    return record.state != -1 && frame_record_recent(record.frame);
}

void Render::setReflectionTexture(Texture *texture, Texture *value) {
    update_reflection(texture).texture = value;
}

Texture *Render::getReflectionTexture(Texture *texture) const {
    return find_reflection(texture).texture;
}

void Render::setReflectionMatrix(Texture *texture, const mat4 &value) {
    update_reflection(texture).matrix = value;
}

const mat4 &Render::getReflectionMatrix(Texture *texture) const {
    return find_reflection(texture).matrix;
}

void Render::setReflectionVector(Texture *texture, const vec4 &value) {
    update_reflection(texture).vector = value;
}

const vec4 &Render::getReflectionVector(Texture *texture) const {
    return find_reflection(texture).vector;
}

void Render::setReflectionWeight(Texture *texture, float value) {
    update_reflection(texture).weight = value;
}

float Render::getReflectionWeight(Texture *texture) const {
    return find_reflection(texture).weight;
}

void Render::setReflectionState(Texture *texture, int value) {
    update_reflection(texture).state = value;
}

int Render::getReflectionState(Texture *texture) const {
    return find_reflection(texture).state;
}

void Render::removeReflection(Texture *texture) {
    delete reflections.remove(texture);
}

void Render::setProceduralRendered(Texture *texture) {
    procedurals.append(texture)->data = engine_globals.frame;
}

int Render::isProceduralRendered(Texture *texture) const {
    auto *node = procedurals.find(texture);
    return node && frame_record_recent(node->data);
}

void Render::removeProcedural(Texture *texture) {
    delete procedurals.remove(texture);
}

// The texture stays taken in the next frame, and counts as taken now in the pools first to
// last.
void Render::keep_frame_texture(Texture *texture, int first, int last) {
    if (texture == nullptr)
        return;
    taken_textures.append(texture);
    for (int pool = first; pool <= last; pool++)
        texture_pools[pool].touch(texture, engine_globals.frame);
}

/* Runs after the taken lists were emptied. A reflection's textures may come from either
 * reflection pool, so both keep them: a 2D reflection that a valid record still names must
 * not expire any more than a cube one.
 */
void Render::age_frame_records() {
    for (auto &node : reflections) {
        ReflectionRecord &record = node.data;
        if (record.state == -1 || !frame_record_recent(record.frame)) {
            record = ReflectionRecord();
            continue;
        }
        for (Texture *texture : {node.key, record.texture})
            keep_frame_texture(texture, FRAME_REFLECTION_2D, FRAME_REFLECTION_CUBE);
    }
    for (auto &node : procedurals) {
        if (frame_record_recent(node.data))
            keep_frame_texture(node.key, FRAME_PROCEDURAL, FRAME_PROCEDURAL);
        else
            node.data = -1;
    }
}
