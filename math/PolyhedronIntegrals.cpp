/*
 * Accumulates ten running sums over surface triangles and derives volume integrals and an inertia
 * matrix from them. addTriangle weights per-axis corner sums by the normal's components.
 * getIntegrals only reads the sums, so triangles may still be added afterwards.
 */
#include "math/PolyhedronIntegrals.h"

namespace {

// The per-axis sums that the integrals of one triangle need, from the triangle's three
// coordinates along one axis.
struct AxisSums {
    // f1, f2 and f3 sum the distinct products of one, two and three coordinates, repeats allowed;
    // for 1, 2, 3 they are 6, 25 and 90.
    double f1, f2, f3, g0, g1, g2;

    AxisSums(double w0, double w1, double w2) {
        double t0 = w0 + w1;
        f1 = t0 + w2;
        double t1 = w0 * w0;
        double t2 = t1 + w1 * t0;
        f2 = t2 + w2 * f1;
        f3 = w0 * t1 + w1 * t2 + w2 * f2;
        g0 = f2 + w0 * (f1 + w0);
        g1 = f2 + w1 * (f1 + w1);
        g2 = f2 + w2 * (f1 + w2);
    }
};

} // namespace

void PolyhedronIntegrals::addTriangle(const dvec3 &p0, const dvec3 &p1, const dvec3 &p2,
                                      const dvec3 &n) {
    AxisSums x(p0.x, p1.x, p2.x), y(p0.y, p1.y, p2.y), z(p0.z, p1.z, p2.z);
    sums[0] += n.x * x.f1;
    sums[1] += n.x * x.f2;
    sums[2] += n.y * y.f2;
    sums[3] += n.z * z.f2;
    sums[4] += n.x * x.f3;
    sums[5] += n.y * y.f3;
    sums[6] += n.z * z.f3;
    sums[7] += n.x * (p0.y * x.g0 + p1.y * x.g1 + p2.y * x.g2);
    sums[8] += n.y * (p0.z * y.g0 + p1.z * y.g1 + p2.z * y.g2);
    sums[9] += n.z * (p0.x * z.g0 + p1.x * z.g1 + p2.x * z.g2);
}

void PolyhedronIntegrals::getIntegrals(double ret[10]) const {
    static const double scales[10] = {6.0, 24.0, 24.0, 24.0, 60.0, 60.0, 60.0, 120.0, 120.0, 120.0};
    for (int i = 0; i < 10; i++)
        ret[i] = sums[i] / scales[i];
}

mat3 PolyhedronIntegrals::getUnitInertia(const double in[10]) {
    mat3 ret;
    // Dividing by the volume spreads a mass of 1 evenly over the solid; rounding to float comes
    // last.
    double k = 1.0 / in[0];
    ret.m00 = float((in[5] + in[6]) * k);
    ret.m11 = float((in[4] + in[6]) * k);
    ret.m22 = float((in[4] + in[5]) * k);
    ret.m01 = ret.m10 = float(-in[7] * k);
    ret.m12 = ret.m21 = float(-in[8] * k);
    ret.m02 = ret.m20 = float(-in[9] * k);
    return ret;
}
