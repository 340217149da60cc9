/*
 * Chooses the spacers for one surface and packs them into arrays for its shader. select has to run
 * first, since the other methods read only the two lists it fills. They all number spacers through
 * getSpacer, so index i names the same spacer in the parameters and in the transforms.
 * setParameters builds both arrays afresh and hands them to the render state.
 */
#include "world/WorldSpacers.h"

#include "render/core/RenderState.h"
#include "world/WorldSpacer.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

struct SpacerDistance {
    float distance;
    WorldSpacer *spacer;
};

// Nearest first; spacers at the same distance keep the order the world gave.
void spacers_sort(std::vector<SpacerDistance> &list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const SpacerDistance &a, const SpacerDistance &b) {
                         return a.distance < b.distance;
                     });
}

// Maps half the size to 1: a size of 4 gives 0.5, so a face 2 units from the centre lands on 1.
float spacers_scale(float size) {
    return size > 0.0f ? 2.0f / size : std::numeric_limits<float>::max();
}

} // namespace

void WorldSpacers::select(const Vector<Node *> &nodes, int mask, const vec3 &camera) {
    std::vector<SpacerDistance> found[2];
    for (Node *node : nodes) {
        WorldSpacer *spacer = WorldSpacer::cast(node);
        if (spacer == nullptr || (spacer->getSpacerMask() & mask) == 0)
            continue;
        vec3 d = spacer->getWorldBoundSphere().getCenter() - camera;
        // The squared distance gives the same order as the distance, without a square root.
        found[spacer->isEllipse() ? 1 : 0].push_back({dot(d, d), spacer});
    }
    std::vector<SpacerDistance> &box_list = found[0];
    std::vector<SpacerDistance> &ellipse_list = found[1];
    spacers_sort(box_list);
    spacers_sort(ellipse_list);
    // Both lists are sorted, so the back is the farthest. With 6 boxes and 5 ellipsoids, a box
    // goes, then an ellipsoid, then a box, which leaves 4 and 4. The list being cut is never empty
    // while the total exceeds the limit.
    while (box_list.size() + ellipse_list.size() > size_t(MAX_SPACERS)) {
        if (box_list.size() > ellipse_list.size())
            box_list.pop_back();
        else
            ellipse_list.pop_back();
    }
    boxes.clear();
    ellipses.clear();
    for (const SpacerDistance &entry : box_list)
        boxes.append(entry.spacer);
    for (const SpacerDistance &entry : ellipse_list)
        ellipses.append(entry.spacer);
}

WorldSpacer *WorldSpacers::getSpacer(int num) const {
    // With 3 boxes, number 3 is the first ellipsoid; num must stay below getNumSpacers().
    return num < boxes.size() ? boxes[num] : ellipses[num - boxes.size()];
}

void WorldSpacers::getParameters(vec4 *parameters) const {
    for (int i = 0; i < getNumSpacers(); i++) {
        const WorldSpacer *spacer = getSpacer(i);
        const vec3 &size = spacer->getSize();
        parameters[i] = vec4(spacers_scale(size.x), spacers_scale(size.y), spacers_scale(size.z),
                             spacer->getAttenuation());
    }
}

// View to spacer: the inverse of (modelview x world).
void WorldSpacers::getTransforms(const mat4 &modelview, vec4 *rows) const {
    for (int i = 0; i < getNumSpacers(); i++) {
        mat4 view_world, iview_world;
        mul(view_world, modelview, getSpacer(i)->getWorldTransform());
        inverse4(iview_world, view_world);
        // The fourth row of an affine matrix is always (0, 0, 0, 1), so it is not stored. Spacer 2
        // fills rows 6 to 8.
        for (int r = 0; r < 3; r++)
            rows[3 * i + r] = iview_world.getRow(r);
    }
}

void WorldSpacers::setParameters(RenderState *state, const mat4 &modelview) const {
    int location = state->findShaderParameter("s_spacer_num_spacers");
    // Sent before the early return so that a shader also learns when there are no spacers.
    if (location != -1)
        state->setShaderParameterIVec2(location, getNumBoxes(), getNumSpacers());
    if (getNumSpacers() == 0)
        return;
    // The fixed sizes hold because select keeps at most MAX_SPACERS in both lists together.
    vec4 parameters[MAX_SPACERS], rows[3 * MAX_SPACERS];
    getParameters(parameters);
    getTransforms(modelview, rows);
    location = state->findShaderParameter("s_spacer_parameters");
    if (location != -1)
        state->setShaderParameterFloatArray(location, &parameters[0].x, 4, getNumSpacers());
    location = state->findShaderParameter("s_spacer_transforms");
    // Counted in vectors of 4 floats, three per spacer: 8 spacers send 24.
    if (location != -1)
        state->setShaderParameterFloatArray(location, &rows[0].x, 4, 3 * getNumSpacers());
}
