/* WorldSpacer: a box or ellipsoid that keeps grass and water out of a region (node type 8).
 *
 * The volume spans -size/2 .. +size/2 about the node's origin (the ellipsoid fits that box). The
 * spacer does nothing by itself: the renderer picks the spacers in view whose spacer mask shares
 * a bit with the mask of the grass or water it draws (WorldSpacers) and the shaders fade the
 * surface out inside each, by its attenuation.
 *
 * Its element adds "spacer_mask" (written when not 1), "ellipse" (always), "size" and
 * "attenuation" (written when not 1); its saved state adds mask, ellipse byte, size and
 * attenuation before the base record.
 *
 * Rules of use:
 * - Sizes are clamped to at least 0 and the attenuation to at least 1e-6 (NaN reads as 1e-6);
 *   files and saved states are checked: a size or attenuation that is not finite fails the load.
 */

#pragma once

#include "world/Node.h"
#include "world/NodeBoxSize.h"

class WorldSpacer : public Node {
public:
    WorldSpacer();
    explicit WorldSpacer(const vec3 &size);

    // The spacer behind a node, or null for a node of another type or class.
    static WorldSpacer *cast(Node *node) {
        return node != nullptr && node->getType() == WORLD_SPACER ? dynamic_cast<WorldSpacer *>(node)
                                                                  : nullptr;
    }

    void setSpacerMask(int mask) { spacer_mask = mask; }
    int getSpacerMask() const { return spacer_mask; }
    void setEllipse(int ellipse) { this->ellipse = ellipse != 0; }
    int isEllipse() const { return ellipse; }
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return box.size; }
    void setAttenuation(float attenuation);
    float getAttenuation() const { return attenuation; }

    const BoundBox &getBoundBox() const override { return box.bound_box; }
    const BoundSphere &getBoundSphere() const override { return box.bound_sphere; }

    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    int spacer_mask = 1;
    int ellipse = 0;
    float attenuation = 1.0f;
    NodeBoxBounds box;
};
