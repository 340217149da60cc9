/* DecalOmni: a decal that projects outward in all six axis directions from its centre
 * (type 24).
 *
 * Six square 90-degree frusta, one per cube face, reach from znear to the radius; each face's
 * fade runs from 1 at the centre to 0 at the radius along its axis. The bounds are the cube and
 * the sphere of the radius.
 *
 * Rules of use:
 * - Radius and znear keep a value greater than 0, else 0; a value that is not finite is
 *   refused (logged). A decal whose znear is not below its radius has no volume and creates
 *   nothing.
 */

#pragma once

#include "objects/Decal.h"

class DecalOmni : public Decal {
public:
    DecalOmni();
    // znear follows the radius (a thousandth of it).
    DecalOmni(float radius, const char *material);

    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setZNear(float znear);
    float getZNear() const { return znear; }

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void create(Object *object) override;
    void create() override;

private:
    // Calls project with each face's projection and depth plane.
    template <class Project>
    void create_faces(Project project);

    float radius = 1.0f;
    float znear = 0.001f;
};
