/*
 * Breaks a triangle soup into convex hulls in two phases, both driven by create. In the first,
 * decompose measures how far the surface sinks into its hull, cuts the triangles with a plane when
 * that is too much, and recurses on each side with that side's own triangles and hull. Finished
 * hulls collect in pieces, which merge then reorders and shrinks until a pass joins nothing. Both
 * phases read threshold and concavity from the object, so these are set before decomposition
 * starts. A hull has one owner at a time: a raw pointer during the work, the pieces list
 * afterwards.
 */
#include "math/Concave.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "math/BoundBox.h"
#include "math/Mat4.h"
#include "math/QuickSort.h"
#include "math/Simd.h"

#include <cmath>

namespace {

// The area-weighted depth of the mesh's triangle centres inside the hull; 0 for a convex mesh.
double getConcavityMeasure(const vec3 *vertices, int num, const Convex &hull) {
    Vector<dvec4> planes;
    for (int f = 0; f < hull.getNumFaces(); f++) {
        const dvec3 &p0 = hull.getVertex(hull.getFaceVertex(f, 0));
        // Three vertices fix the plane of a face. The unit normal makes the plane equation a
        // distance, and the sign used below relies on a face order that turns normals outwards.
        dvec3 normal = normalize(cross(hull.getVertex(hull.getFaceVertex(f, 1)) - p0,
                                       hull.getVertex(hull.getFaceVertex(f, 2)) - p0));
        planes.append(dvec4(normal, -dot(normal, p0)));
    }
    if (planes.size() == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i + 2 < num; i += 3) {
        const vec3 &p0 = vertices[i];
        const vec3 &p1 = vertices[i + 1];
        const vec3 &p2 = vertices[i + 2];
        dvec3 centre((p0 + p1 + p2) * 0.33333334f);
        double depth = -1e9;
        // Inside the hull every distance is negative, so the maximum belongs to the nearest face.
        // A centre 0.25 below its nearest face gives -0.25; with area 0.5 the triangle adds 0.125
        // to the sum. Depth times area has the unit of a volume, which lets decompose compare it
        // with the hull's.
        for (const dvec4 &plane : planes)
            depth = std::fmax(depth, dot(dvec3(plane), centre) + plane.w);
        float area = length(cross(p1 - p0, p2 - p0)) * 0.5f;
        sum -= depth * area;
    }
    return sum;
}

// The plane through the hull's centre of mass across the longest extent of its vertices in the
// frame that diagonalises its inertia.
vec4 getSplitPlane(const Convex &hull) {
    Vector<vec3> points;
    points.resize(hull.getNumVertices());
    for (int i = 0; i < points.size(); i++)
        points[i] = vec3(hull.getVertex(i));
    mat3 diagonal, v;
    jacobi(diagonal, hull.getInertia(), v);
    Simd::mulMat4Vec3(points.get(), sizeof(vec3), mat4(v), points.get(), sizeof(vec3),
                      points.size());
    BoundBox box(points.get(), points.size());
    vec3 extent = box.getMax() - box.getMin();
    int axis = 2;
    if (extent.x > extent.y && extent.x > extent.z)
        axis = 0;
    else if (extent.y > extent.z)
        axis = 1;
    // Row i of v dotted with a point is the point's coordinate i in the rotated frame, so the row
    // is that axis expressed in mesh space. Extents (4, 2, 1) pick row 0; a tie such as (2, 2, 1)
    // picks row 1.
    vec3 normal = v.getRow(axis);
    vec3 centre(hull.getCenter());
    return vec4(normal, -dot(normal, centre));
}

// Keeps the polygon's winding: four points give triangles 0 1 2 and 0 2 3, and fewer than three
// points add nothing.
void appendFan(Vector<vec3> &list, const vec3 *polygon, int num) {
    for (int i = 2; i < num; i++) {
        list.append(polygon[0]);
        list.append(polygon[i - 1]);
        list.append(polygon[i]);
    }
}

// Triangles on both sides are clipped into a polygon for each side; a triangle in the plane goes
// to the negative side.
void splitMesh(const vec3 *vertices, int num, const vec4 &plane, Vector<vec3> &negative,
               Vector<vec3> &positive) {
    vec3 normal(plane.x, plane.y, plane.z);
    for (int i = 0; i + 2 < num; i += 3) {
        const vec3 *p = vertices + i;
        float d[3];
        for (int k = 0; k < 3; k++)
            d[k] = dot(normal, p[k]) + plane.w;
        if (d[0] <= 0.0f && d[1] <= 0.0f && d[2] <= 0.0f) {
            appendFan(negative, p, 3);
            continue;
        }
        if (d[0] >= 0.0f && d[1] >= 0.0f && d[2] >= 0.0f) {
            appendFan(positive, p, 3);
            continue;
        }
        // Four slots suffice: a cut adds at most one corner to a triangle on either side. With d =
        // (1, -1, -1) both cuts fall at half an edge, leaving a triangle above and a quad below.
        vec3 below[4], above[4];
        int num_below = 0, num_above = 0;
        for (int k = 0; k < 3; k++) {
            int n = (k + 1) % 3;
            if (d[k] <= 0.0f)
                below[num_below++] = p[k];
            if (d[k] >= 0.0f)
                above[num_above++] = p[k];
            // One end is strictly positive and the other is not, so the divisor is never zero. A
            // vertex lying in the plane may be stored twice, which only yields a triangle of zero
            // area.
            if ((d[k] > 0.0f) != (d[n] > 0.0f)) {
                vec3 cut = p[k] + (p[n] - p[k]) * (-d[k] / (d[n] - d[k]));
                below[num_below++] = cut;
                above[num_above++] = cut;
            }
        }
        appendFan(negative, below, num_below);
        appendFan(positive, above, num_above);
    }
}

} // namespace

Concave::Concave() : threshold(0.0f), concavity(0.0f) {}

Concave::Concave(const Concave &other) : Concave() {
    *this = other;
}

Concave::~Concave() {
    clear();
}

Concave &Concave::operator=(const Concave &other) {
    // Without this test, clear would delete the very pieces about to be copied.
    if (this == &other)
        return *this;
    clear();
    threshold = other.threshold;
    concavity = other.concavity;
    for (const Convex *piece : other.pieces)
        pieces.append(new Convex(*piece));
    return *this;
}

void Concave::clear() {
    threshold = 0.0f;
    concavity = 0.0f;
    for (Convex *piece : pieces)
        delete piece;
    pieces.clear();
}

int Concave::create(const vec3 *vertices, int num, int depth, float threshold_, float concavity_) {
    clear();
    // Must follow clear, which zeroes both settings.
    threshold = threshold_;
    concavity = clampRange(concavity_, 1e-6f, 1.0f);
    Convex *hull = new Convex;
    if (!hull->create(vertices, num, threshold)) {
        Log::error("Concave::create(): can't create convex\n");
        delete hull;
        return 0;
    }
    decompose(vertices, num, hull, depth);
    // Each pass that returns true has lowered the number of pieces, so the loop ends.
    while (merge())
        ;
    return 1;
}

void Concave::decompose(const vec3 *vertices, int num, Convex *hull, int depth) {
    if (depth <= 0) {
        pieces.append(hull);
        return;
    }
    double volume = hull->getVolume();
    if (volume < 0.0) {
        Log::error("Concave::decompose(): bad convex volume %f\n", volume);
        delete hull;
        return;
    }
    if (getConcavityMeasure(vertices, num, *hull) < concavity * volume) {
        pieces.append(hull);
        return;
    }
    Vector<vec3> sides[2];
    splitMesh(vertices, num, getSplitPlane(*hull), sides[0], sides[1]);
    // Each side holds whole triangles, so fewer than four vertices means one triangle at most, too
    // little for a solid hull.
    if (sides[0].size() < 4 || sides[1].size() < 4) {
        Log::error("Concave::decompose(): can't split mesh\n");
        pieces.append(hull);
        return;
    }
    Convex *halves[2] = {new Convex, new Convex};
    if (!halves[0]->create(sides[0].get(), sides[0].size(), threshold) ||
        !halves[1]->create(sides[1].get(), sides[1].size(), threshold)) {
        Log::error("Concave::decompose(): can't create convex\n");
        delete halves[0];
        delete halves[1];
        pieces.append(hull);
        return;
    }
    // Freed only now, since every failure above still needs the unsplit hull as a piece.
    delete hull;
    for (int k = 0; k < 2; k++)
        decompose(sides[k].get(), sides[k].size(), halves[k], depth - 1);
}

// Keeps the three arrays in step, as merge uses one index for all of them.
void Concave::remove(int num, Vector<double> &volumes, Vector<BoundBox> &boxes) {
    delete pieces[num];
    pieces.remove(num, 1);
    volumes.remove(num, 1);
    boxes.remove(num, 1);
}

// One pass over the pairs of pieces whose boxes overlap; true when any pair was merged.
bool Concave::merge() {
    quickSort(pieces.get(), pieces.size(), [](const Convex *a, const Convex *b) {
        return a->getVolume() > b->getVolume() ? 1 : a->getVolume() < b->getVolume() ? -1 : 0;
    });
    // Filled after the sort so that entry i describes pieces[i].
    Vector<double> volumes;
    Vector<BoundBox> boxes;
    auto describe = [&](const Convex *piece) {
        dvec3 min, max;
        piece->getBoundBox(min, max);
        volumes.append(piece->getVolume());
        boxes.append(BoundBox(vec3(min), vec3(max)));
    };
    for (const Convex *piece : pieces)
        describe(piece);

    bool merged = false;
    Convex *scratch = nullptr;
    Vector<dvec3> joined;
    for (int i = 0; i < pieces.size(); i++) {
        for (int j = i + 1; j < pieces.size(); j++) {
            if (!boxes[i].inside(boxes[j]))
                continue;
            joined.clear();
            for (const Convex *piece : {pieces[i], pieces[j]}) {
                for (int k = 0; k < piece->getNumVertices(); k++)
                    joined.append(piece->getVertex(k));
            }
            if (!scratch)
                scratch = new Convex;
            if (!scratch->create(joined.get(), joined.size(), threshold))
                continue;
            double volume = scratch->getVolume();
            // With concavity 0.05, volumes 2 and 3 merge under a joint hull of 5.2 (0.2 against
            // 0.26) but not under 5.5 (0.5 against 0.275).
            if (std::fabs(volume - volumes[i] - volumes[j]) > volume * concavity)
                continue;
            // j is the larger index, so removing it first leaves i valid.
            remove(j, volumes, boxes);
            remove(i, volumes, boxes);
            pieces.append(scratch);
            describe(scratch);
            // The list owns the hull now; the next candidate pair allocates another. The merged
            // piece stands at the end, where later pieces still meet it in this pass but earlier
            // ones do not, hence the repeated passes.
            scratch = nullptr;
            merged = true;
            // The piece that followed i now stands at i; pair it afresh.
            j = i;
            if (i >= pieces.size() - 1)
                break;
        }
    }
    delete scratch;
    return merged;
}
