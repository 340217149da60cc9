/*
 * Concave: a triangle mesh that is not convex, split into convex pieces for collision.
 *
 * create builds the hull of the whole mesh and splits it in two recursively: a piece stays
 * whole when the mesh surface lies shallow enough inside its hull (the area-weighted depth is
 * below concavity times the hull's volume), otherwise the mesh is cut by a plane through the
 * hull's centre of mass across its longest principal direction and each side gets its own hull.
 * Afterwards neighbouring pieces whose joint hull adds little volume are merged again.
 *
 * Rules of use:
 * - The mesh is a triangle soup: three consecutive vec3 records per triangle.
 * - depth bounds the recursion, so there are at most 2^depth pieces before merging; depth 0
 *   gives the hull of the whole mesh.
 * - A split that fails keeps the unsplit piece (logged), so the pieces always cover the mesh.
 * - The pieces belong to the Concave; a copy gets its own.
 */
#pragma once

#include "corelib/Vector.h"
#include "math/Convex.h"

class BoundBox;

class Concave {
public:
    Concave();
    Concave(const Concave &other);
    ~Concave();

    Concave &operator=(const Concave &other);

    void clear();

    // threshold goes to every Convex::create; concavity is clamped to [1e-6, 1] (NaN to 1e-6).
    int create(const vec3 *vertices, int num, int depth, float threshold, float concavity);

    float getThreshold() const { return threshold; }
    float getConcavity() const { return concavity; }
    int getNumPieces() const { return pieces.size(); }
    const Convex &getPiece(int num) const { return *pieces[num]; }

private:
    // Takes ownership of hull: it becomes a piece, or is freed once both halves have their own.
    void decompose(const vec3 *vertices, int num, Convex *hull, int depth);
    bool merge();
    void remove(int num, Vector<double> &volumes, Vector<BoundBox> &boxes);

    float threshold;
    float concavity;
    Vector<Convex *> pieces;
};
