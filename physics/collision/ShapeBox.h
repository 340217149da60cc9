/* ShapeBox: a box of a size centred on its transform, its edges along the local axes.
 *
 * Its world-space data comes straight from the transform whenever it is asked for, so it always
 * matches it: the centre and the three axes (the transform's columns), the eight corners and the
 * six face planes. Corner i lies at centre +- hx axis x +- hy axis y +- hz axis z for the half
 * size (hx, hy, hz), bit 0 of i choosing +x, bit 1 +y and bit 2 +z. The faces come in the order
 * +x, -x, +y, -y, +z, -z as (normal, offset) with n.p + d zero on the face and positive outside.
 * Placing a box only rebuilds its bounds, which stay tight whatever the velocity.
 *
 * BOX_FACES is the topology every box shares, read by its colliders: per face, its corners in
 * order around it (edge e runs from corner e to corner (e + 1) mod 4, and the triangles (c, b, a)
 * and (a, d, c) of corners (a, b, c, d) turn their front outward), the four faces that border it
 * and the axes of the first two of those. The colliders' contact ids and the order in which they
 * append contacts follow these orders.
 *
 * Rules of use: as Shape's; every side is kept within [0, Shape::MAX_SIZE].
 */

#pragma once

#include "physics/collision/Shape.h"

struct BoxFace {
    int corners[4];
    int neighbours[4];
    int axes[2];
};

inline constexpr BoxFace BOX_FACES[6] = {
    {{3, 1, 5, 7}, {2, 4, 3, 5}, {1, 2}}, // +x
    {{0, 2, 6, 4}, {2, 4, 3, 5}, {1, 2}}, // -x
    {{2, 3, 7, 6}, {0, 4, 1, 5}, {0, 2}}, // +y
    {{1, 0, 4, 5}, {0, 4, 1, 5}, {0, 2}}, // -y
    {{4, 6, 7, 5}, {0, 2, 1, 3}, {0, 1}}, // +z
    {{2, 0, 1, 3}, {0, 2, 1, 3}, {0, 1}}, // -z
};

class ShapeBox : public Shape {
public:
    ShapeBox();
    explicit ShapeBox(const vec3 &size);
    ShapeBox(Body *body, const vec3 &size);

    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }

    const vec3 &getHalfSize() const { return half_size; }
    // The length of the half size: the radius of the bound sphere.
    float getRadius() const { return radius; }

    // World-space data: the centre, axis 0 to 2, corner 0 to 7 and face 0 to 5.
    vec3 getCenter() const { return transform.getColumn3(3); }
    vec3 getAxis(int num) const { return transform.getColumn3(num); }
    vec3 getCorner(int num) const;
    vec4 getPlane(int num) const;
    // Whether a point lies between the two faces of every axis, boundaries included.
    int isInside(const vec3 &point) const;

    vec3 getArea() const override;
    float getVolume() const override;
    mat3 getInertia() const override;
    vec3 getCenterOfMass() const override { return vec3(0.0f); }
    float get_volume_below(const vec4 &plane, vec3 &center) const override;

    using Shape::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                        vec3 &normal) const override;

    void renderVisualizer(const vec4 &color) const override;
    Shape *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_transform() override;

private:
    void update_bounds();

    vec3 size;
    vec3 half_size;
    float radius = 0.0f;
};
