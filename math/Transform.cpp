/*
 * Builds matrices by running one setter on a fresh matrix; the overloads that take separate
 * numbers pack them into a vector and forward to the vector overload. Camera and object placement
 * share facingBasis, while composing and decomposing share scaledRotation and splitRotation. lerp
 * chains the two directions: it takes both matrices apart, blends the parts and composes the
 * result. Apart from the face table in cubeTransform nothing is kept between calls.
 */
#include "math/Transform.h"

#include "math/MathConstants.h"

mat4 translate(const vec3 &t) {
    mat4 ret;
    ret.setTranslate(t);
    return ret;
}

mat4 translate(float x, float y, float z) {
    return translate(vec3(x, y, z));
}

dmat4 translate(const dvec3 &t) {
    dmat4 ret;
    ret.setTranslate(t);
    return ret;
}

dmat4 translate(double x, double y, double z) {
    return translate(dvec3(x, y, z));
}

mat4 rotate(const vec3 &axis, float angle) {
    mat4 ret;
    ret.setRotate(axis, angle);
    return ret;
}

mat4 rotate(float x, float y, float z, float angle) {
    return rotate(vec3(x, y, z), angle);
}

mat4 rotateX(float angle) {
    mat4 ret;
    ret.setRotateX(angle);
    return ret;
}

mat4 rotateY(float angle) {
    mat4 ret;
    ret.setRotateY(angle);
    return ret;
}

mat4 rotateZ(float angle) {
    mat4 ret;
    ret.setRotateZ(angle);
    return ret;
}

mat4 scale(const vec3 &s) {
    mat4 ret;
    ret.setScale(s);
    return ret;
}

mat4 scale(float x, float y, float z) {
    return scale(vec3(x, y, z));
}

mat3 rotate3(const vec3 &axis, float angle) {
    mat3 ret;
    ret.setRotate(axis, angle);
    return ret;
}

mat3 rotate3(float x, float y, float z, float angle) {
    return rotate3(vec3(x, y, z), angle);
}

mat3 rotateX3(float angle) {
    mat3 ret;
    ret.setRotateX(angle);
    return ret;
}

mat3 rotateY3(float angle) {
    mat3 ret;
    ret.setRotateY(angle);
    return ret;
}

mat3 rotateZ3(float angle) {
    mat3 ret;
    ret.setRotateZ(angle);
    return ret;
}

mat3 scale3(const vec3 &s) {
    mat3 ret;
    ret.setScale(s);
    return ret;
}

mat3 scale3(float x, float y, float z) {
    return scale3(vec3(x, y, z));
}

// I - 2 n n^T with the translation -2 d n, for mat4 and dmat4 alike.
template <class M, class V>
static M reflection(const V &plane) {
    using S = typename M::Scalar;
    M ret;
    // The loop subtracts from the identity in place, and the bottom row 0 0 0 1 set here is never
    // touched again.
    ret.setIdentity();
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++)
            ret.mat[M::index(r, c)] -= S(2) * plane[r] * plane[c];
        // Here c is the row of the translation column. Example: plane (0, 0, 1, -2), that is z =
        // 2, gives a z scale of 1 - 2 = -1 and a z translation of -2 * -2 * 1 = 4, so a point at z
        // = 5 lands at -5 + 4 = -1.
        ret.mat[M::index(c, 3)] = S(-2) * plane.w * plane[c];
    }
    return ret;
}

mat4 reflect(const vec4 &plane) {
    return reflection<mat4>(plane);
}

dmat4 reflect(const dvec4 &plane) {
    return reflection<dmat4>(plane);
}

// A degenerate up gives zero x and y columns (the guarded normalisation).
mat3 facingBasis(const vec3 &direction, const vec3 &up) {
    // z comes first and is kept as it is; up only decides the roll around it. Direction (0, 0, 1)
    // with up (0, 1, 0) gives x = (1, 0, 0) and y = (0, 1, 0), the identity. A zero direction
    // makes all three columns zero.
    vec3 z = normalize(direction);
    vec3 x = normalize(cross(up, z));
    vec3 y = normalize(cross(z, x));
    mat3 ret;
    ret.setColumn(0, x);
    ret.setColumn(1, y);
    ret.setColumn(2, z);
    return ret;
}

mat4 setTo(const vec3 &position, const vec3 &target, const vec3 &up) {
    return mat4(facingBasis(position - target, up), position);
}

dmat4 setTo(const dvec3 &position, const dvec3 &target, const vec3 &up) {
    // The subtraction must happen in double before narrowing: 10000000.25 - 10000000 keeps 0.25,
    // whereas both values narrowed first would become equal floats and lose the direction.
    return dmat4(facingBasis(vec3(position - target), up), position);
}

// The view matrix is the inverse of setTo: the transposed basis after moving position to the
// origin.
mat4 lookAt(const vec3 &position, const vec3 &target, const vec3 &up) {
    // Transposing inverts the basis only because its columns are orthonormal.
    mat4 rotation(transpose(facingBasis(position - target, up)));
    // The right factor acts first, so the point is moved before it is rotated. With position (0,
    // 0, 5) looking at the origin and up +y, the origin maps to (0, 0, -5), in front of the viewer
    // along -z.
    return rotation * translate(-position);
}

dmat4 lookAt(const dvec3 &position, const dvec3 &target, const vec3 &up) {
    dmat4 rotation(transpose(facingBasis(vec3(position - target), up)));
    return rotation * translate(-position);
}

// R(q) diag(s): each rotated axis scaled by its own factor.
static mat3 scaledRotation(const quat &q, const vec3 &s) {
    mat3 ret = q.getMat3();
    // Scaling columns puts the scale before the rotation, along the object's own axes: a quarter
    // turn about z with s = (2, 1, 1) takes (1, 0, 0) to (0, 2, 0).
    for (int c = 0; c < 3; c++)
        ret.setColumn(c, ret.getColumn(c) * s[c]);
    return ret;
}

mat4 composeTransform(const vec4 &p, const quat &q) {
    return mat4(scaledRotation(q, vec3(p.w)), vec3(p));
}

mat4 composeTransform(const vec3 &position, const quat &rotation, const vec3 &scale) {
    return mat4(scaledRotation(rotation, scale), position);
}

dmat4 composeTransform(const dvec3 &position, const quat &rotation, const vec3 &scale) {
    return dmat4(scaledRotation(rotation, scale), position);
}

// m = R S with R the proper rotation that orthonormalisation finds; S = R^T m holds the scale
// on its diagonal (and any shear off it, which the callers drop).
static mat3 splitRotation(const mat3 &m, quat &rotation) {
    mat3 r = orthonormalize(m), stretch;
    // The transpose goes on the left, which cancels the rotation in R S and leaves S.
    mul(stretch, transpose(r), m);
    rotation = r.getQuat();
    return stretch;
}

void decomposeTransform(const mat4 &m, vec4 &p, quat &q) {
    quat rotation;
    mat3 stretch = splitRotation(mat3(m), rotation);
    // One number replaces three scales: 1, 2 and 3 come back as 2, so uneven scaling does not
    // survive a round trip through this form.
    p = vec4(m.getColumn3(3), trace(stretch) * 0.33333334f);
    q = rotation;
}

void decomposeTransform(const mat4 &m, vec3 &position, quat &rotation, vec3 &scale) {
    quat r;
    mat3 stretch = splitRotation(mat3(m), r);
    position = m.getColumn3(3);
    rotation = r;
    scale = stretch.getDiagonal();
}

void decomposeTransform(const dmat4 &m, dvec3 &position, quat &rotation, vec3 &scale) {
    quat r;
    // Rotation and scale are worked out in float; only the position is read from the double
    // matrix.
    mat3 stretch = splitRotation(mat3(m), r);
    position = m.getColumn3(3);
    rotation = r;
    scale = stretch.getDiagonal();
}

mat4 lerp(const mat4 &a, const mat4 &b, float k) {
    vec3 pa, pb, sa, sb;
    quat qa, qb;
    decomposeTransform(a, pa, qa, sa);
    decomposeTransform(b, pb, qb, sb);
    // Blending the parts keeps the axes at full length. Averaging the matrix elements of a 0 and a
    // 90 degree turn would shrink an axis to (0.5, 0.5), about 0.71 long. k is passed on without a
    // clamp, and shear in a or b is lost even at k = 0.
    return composeTransform(lerp(pa, pb, k), slerp(qa, qb, k), lerp(sa, sb, k));
}

dmat4 lerp(const dmat4 &a, const dmat4 &b, double k) {
    dvec3 pa, pb;
    vec3 sa, sb;
    quat qa, qb;
    decomposeTransform(a, pa, qa, sa);
    decomposeTransform(b, pb, qb, sb);
    // Only the position is blended with the double k, since rotation and scale are float values.
    float kf = float(k);
    return composeTransform(lerp(pa, pb, k), slerp(qa, qb, kf), lerp(sa, sb, kf));
}

mat4 cubeTransform(int face) {
    // In the products rotateX acts first. Each entry turns its face's axis to view -z: for face 0,
    // rotateX leaves +x alone and rotateY(90) carries it to -z.
    static const mat4 faces[6] = {
        rotateY(90.0f) * rotateX(180.0f),
        rotateY(-90.0f) * rotateX(180.0f),
        rotateX(-90.0f),
        rotateX(90.0f),
        rotateX(180.0f),
        rotateZ(180.0f),
    };
    if (face < 0 || face >= 6)
        return mat4_identity;
    return faces[face];
}
