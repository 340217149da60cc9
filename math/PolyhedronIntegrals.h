/*
 * PolyhedronIntegrals: the volume integrals of a closed polyhedron (1, x, y, z, x^2, y^2, z^2,
 * xy, yz, zx over the solid), summed in double precision from the triangles of its surface.
 *
 * Each triangle (p0, p1, p2), wound counter-clockwise seen from outside, is added with its
 * unnormalised normal n = (p1 - p0) x (p2 - p0); the divergence theorem turns every integral into
 * a sum of per-triangle terms, so the order of the triangles does not matter. The sums are kept
 * scaled (6, 24, 60 and 120 times the integrals) until getIntegrals divides them.
 *
 * Rules of use:
 * - A surface wound the other way gives a negative volume; an open surface gives no meaning.
 * - getUnitInertia is about the origin, for a total mass of 1; it divides by the volume
 *   unguarded, so callers check the volume first.
 */
#pragma once

#include "math/Mat3.h"
#include "math/Vec3.h"

class PolyhedronIntegrals {
public:
    void addTriangle(const dvec3 &p0, const dvec3 &p1, const dvec3 &p2, const dvec3 &n);

    // Six times the volume, as summed.
    double getScaledVolume() const { return sums[0]; }
    // 1, x, y, z, x^2, y^2, z^2, xy, yz, zx integrated over the solid.
    void getIntegrals(double ret[10]) const;
    // The inertia per unit mass about the origin, from the integrals.
    static mat3 getUnitInertia(const double integrals[10]);

private:
    double sums[10] = {};
};
