/* WorldSpacers: the spacers that reach the shaders of one grass or water surface.
 *
 * Of the nodes the world reports in view, the spacers whose spacer mask shares a bit with the
 * surface's mask are taken, boxes and ellipsoids apart, each list ordered by the squared distance
 * from the camera to the spacer's world bound-sphere centre, nearest first. While both lists hold
 * more than MAX_SPACERS together, the farthest of the longer list goes (of the ellipsoids when
 * both are as long): ten boxes keep their eight nearest, five of each kind keep four of each.
 *
 * The shaders read the chosen spacers boxes first: one parameter vector per spacer
 * (2 / size.x, 2 / size.y, 2 / size.z, attenuation), so that the scaled frame spans -1 .. 1,
 * and three rows per spacer of the matrix that takes a point of the view (camera space) into the
 * spacer's own frame.
 *
 * Rules of use:
 * - The spacers must live while the selection names them: select again each time it is used.
 * - A size component of 0 gives the largest float in its parameter, never an infinity.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

class Node;
class RenderState;
class WorldSpacer;

class WorldSpacers {
public:
    static constexpr int MAX_SPACERS = 8;

    // Nodes of other types are skipped.
    void select(const Vector<Node *> &nodes, int mask, const vec3 &camera);

    int getNumBoxes() const { return boxes.size(); }
    WorldSpacer *getBox(int num) const { return boxes[num]; }
    int getNumEllipses() const { return ellipses.size(); }
    WorldSpacer *getEllipse(int num) const { return ellipses[num]; }
    int getNumSpacers() const { return boxes.size() + ellipses.size(); }
    // Boxes first.
    WorldSpacer *getSpacer(int num) const;

    // One vector per spacer into parameters, three per spacer into rows, with the renderer's
    // modelview (world to view).
    void getParameters(vec4 *parameters) const;
    void getTransforms(const mat4 &modelview, vec4 *rows) const;
    // "s_spacer_num_spacers" (boxes, all) and, with any spacer, "s_spacer_parameters" and
    // "s_spacer_transforms", each only when the current shader has it.
    void setParameters(RenderState *state, const mat4 &modelview) const;

private:
    Vector<WorldSpacer *> boxes;
    Vector<WorldSpacer *> ellipses;
};
