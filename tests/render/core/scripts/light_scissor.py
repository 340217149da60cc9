"""Random light volumes and the screen bounds of their surface samples, for the light scissor.

Usage: light_scissor.py COUNT SEED OUTPUT
Writes COUNT cases to OUTPUT, one a line, in turn a sphere, an ellipsoid, a projected light's
frustum and a portal polygon:
    KIND projection[16] modelview[16] VOLUME near[6] limit[6]
with the volume
    sphere:    radius transform[16]
    ellipsoid: rx ry rz transform[16]
    frustum:   clip[16]
    polygon:   n, then n points x y z, then transform[16]
Matrices are column-major and used here as the float32 values written. near holds x0 x1 y0 y1
z0 z1, fractions of the viewport and depth range (unclamped), of the samples in front of the
near plane together with the exact crossings of the sampled edges with it. limit is what a
tight rectangle may reach: for spheres, ellipsoids and polygons wholly in front of the eye, which
are bounded by planes through the eye, the bounds of the samples in front of the eye's plane;
for frusta and the other polygons, near. A bound without samples is "nan".
"""

import sys

import numpy as np

SAMPLES = 2000


def perspective(fov, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fov) * 0.5)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)],
                     [0, 0, -1, 0]])


def frustum(left, right, bottom, top, near, far):
    return np.array([[2 * near / (right - left), 0, (right + left) / (right - left), 0],
                     [0, 2 * near / (top - bottom), (top + bottom) / (top - bottom), 0],
                     [0, 0, -(far + near) / (far - near), -2 * far * near / (far - near)],
                     [0, 0, -1, 0]])


def rotation(rng):
    """A uniformly random rotation, from a random unit quaternion."""
    w, x, y, z = rng.normal(size=4)
    n = (w * w + x * x + y * y + z * z) ** 0.5
    w, x, y, z = w / n, x / n, y / n, z / n
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
                     [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
                     [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])


def rigid(rot, position):
    m = np.eye(4)
    m[:3, :3] = rot
    m[:3, 3] = position
    return m


def f32(m):
    return m.astype(np.float32).astype(np.float64)


def view(rng):
    """A camera projection (sometimes off centre) and a modelview (mostly the identity)."""
    near, far = rng.uniform(0.05, 0.5), rng.uniform(200.0, 1000.0)
    fov, aspect = rng.uniform(40.0, 100.0), rng.uniform(0.75, 2.0)
    if rng.random() < 0.25:
        t = near * np.tan(np.radians(fov) * 0.5)
        l, b = rng.uniform(-1.5, -0.2) * t * aspect, rng.uniform(-1.5, -0.2) * t
        p = frustum(l, l + 2 * t * aspect, b, b + 2 * t, near, far)
    else:
        p = perspective(fov, aspect, near, far)
    mv = np.eye(4) if rng.random() < 0.75 else rigid(rotation(rng), rng.uniform(-20, 20, 3))
    return f32(p), f32(mv)


def centre(rng):
    """Mostly ahead of the camera, sometimes anywhere around it, in eye space."""
    if rng.random() < 0.7:
        z = -rng.uniform(0.3, 30.0)
        return np.array([rng.uniform(-1.5, 1.5) * z, rng.uniform(-1.5, 1.5) * z, z])
    return rng.uniform(-15.0, 15.0, 3)


def placed(rng, mv, eye_centre):
    """A transform whose product with the modelview is a rigid motion to eye_centre."""
    return f32(np.linalg.inv(mv) @ rigid(rotation(rng), eye_centre))


def unit_sphere(count):
    i = np.arange(count) + 0.5
    z = 1.0 - 2.0 * i / count
    a = np.pi * (1.0 + 5 ** 0.5) * i
    s = np.sqrt(1.0 - z * z)
    return np.stack([s * np.cos(a), s * np.sin(a), z], axis=1)


def homogeneous(points):
    return np.hstack([points, np.ones((len(points), 1))])


def near_crossings(eye, edges, near):
    """The points where the straight edges (index pairs into homogeneous eye-space points with
    w > 0) cross z = -near, with w = 1."""
    eye = eye / eye[:, 3:4]
    a, b = eye[edges[:, 0]], eye[edges[:, 1]]
    crossing = (a[:, 2] <= -near) != (b[:, 2] <= -near)
    a, b = a[crossing], b[crossing]
    t = (-near - a[:, 2]) / (b[:, 2] - a[:, 2])
    return a + (b - a) * t[:, None]


MAX_CROSSINGS = 12


def padded(crossings):
    """The crossings in a fixed number of rows, the missing ones NaN."""
    rows = np.full((MAX_CROSSINGS, 4), np.nan)
    rows[:len(crossings)] = crossings
    return rows


def masked_bounds(ndc, keep):
    """x0 x1 y0 y1 z0 z1 in fractions of the viewport of the kept points of each case (ndc is
    cases x 3 x points); NaN where a case keeps none (fmin and fmax pass over NaN)."""
    kept = np.where(keep[:, None, :], ndc, np.float32(np.nan))
    lo = (np.fmin.reduce(kept, axis=2).astype(float) + 1) * 0.5
    hi = (np.fmax.reduce(kept, axis=2).astype(float) + 1) * 0.5
    return np.stack([lo[:, 0], hi[:, 0], lo[:, 1], hi[:, 1], lo[:, 2], hi[:, 2]], axis=1)


def case_bounds(projections, nears, to_eye, local, crossings):
    """Per case: the bounds of the samples in front of the near plane with the crossings, then
    those of the samples in front of the eye's plane. Samples are local homogeneous points
    (cases x 4 x points) that to_eye takes to eye space."""
    rows = np.concatenate([projections @ to_eye, to_eye[:, 2:4]], axis=1).astype(np.float32)
    q = rows @ local.astype(np.float32)
    ndc = q[:, :3] / np.abs(q[:, 3:4])
    z = q[:, 4] / np.abs(q[:, 5])
    front = masked_bounds(ndc, z <= -nears[:, None])
    ahead = masked_bounds(ndc, z < -1e-7)
    c = (crossings @ projections.transpose(0, 2, 1)).transpose(0, 2, 1)
    with np.errstate(invalid="ignore"):
        at_near = masked_bounds((c[:, :3] / np.abs(c[:, 3:4])).astype(np.float32),
                                ~np.isnan(c[:, 3]))
    low, high = [0, 2, 4], [1, 3, 5]
    front[:, low] = np.fmin(front[:, low], at_near[:, low])
    front[:, high] = np.fmax(front[:, high], at_near[:, high])
    return np.hstack([front, ahead])


SPHERE = homogeneous(unit_sphere(SAMPLES)).T
NO_CROSSINGS = np.empty((0, 4))


def sphere_case(rng, mv, near):
    radius = np.float32(rng.uniform(0.2, 8.0))
    t = placed(rng, mv, centre(rng))
    to_eye = mv @ t @ np.diag([radius, radius, radius, 1.0])
    return ["sphere", radius, *t.T.ravel()], to_eye, SPHERE, NO_CROSSINGS, False


H = 0.5 ** 0.5
TIE_AXES = np.array([[H, -0.5, -0.5], [0.0, H, -H], [H, 0.5, 0.5]])


def ellipsoid_case(rng, mv, near):
    kind = rng.random()
    radii = rng.uniform(0.3, 8.0, 3)
    if kind < 0.2:
        radii[1] = radii[0] * (1.0 + rng.uniform(-0.004, 0.004))
        radii[2] = radii[0]
    radii = radii.astype(np.float32)
    t = placed(rng, mv, centre(rng))
    if kind > 0.8:
        # Axes along the eye's axes, so that outlines are seen along an axis, or axes that lie
        # alike towards x and z, so that the outline seen along y has equal diagonal terms.
        axes = np.eye(3) if kind < 0.9 else TIE_AXES
        t = f32(np.linalg.inv(mv) @ rigid(axes, (mv @ t)[:3, 3]))
    to_eye = mv @ t @ np.diag([*radii, 1.0])
    return ["ellipsoid", *radii, *t.T.ravel()], to_eye, SPHERE, NO_CROSSINGS, False


CUBE = np.array([[-1, -1, -1], [1, -1, -1], [1, 1, -1], [-1, 1, -1],
                 [-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]], dtype=float)
CUBE_EDGES = np.array([[0, 1], [1, 2], [2, 3], [3, 0], [4, 5], [5, 6], [6, 7], [7, 4],
                       [0, 4], [1, 5], [2, 6], [3, 7]])


def edge_samples(corners, edges):
    """SAMPLES homogeneous points along the edges, ends included, the first point repeated to
    fill, as columns."""
    per_edge = SAMPLES // len(edges)
    t = np.linspace(0.0, 1.0, per_edge)[:, None]
    a, b = corners[edges[:, 0]], corners[edges[:, 1]]
    points = (a[:, None, :] + (b - a)[:, None, :] * t[None]).reshape(-1, corners.shape[1])
    fill = np.repeat(points[:1], SAMPLES - len(points), axis=0)
    return homogeneous(np.vstack([points, fill])).T


CUBE_SAMPLES = edge_samples(CUBE, CUBE_EDGES)


def frustum_case(rng, mv, near):
    light = perspective(rng.uniform(20.0, 120.0), rng.uniform(0.5, 2.0), rng.uniform(0.1, 0.5),
                        rng.uniform(2.0, 15.0))
    world = np.linalg.inv(mv) @ rigid(rotation(rng), centre(rng))
    clip = f32(light @ np.linalg.inv(world))
    to_eye = mv @ np.linalg.inv(clip)
    crossings = near_crossings(homogeneous(CUBE) @ to_eye.T, CUBE_EDGES, near)
    return ["frustum", *clip.T.ravel()], to_eye, CUBE_SAMPLES, crossings, True


def polygon_case(rng, mv, near):
    n = int(rng.integers(3, 9))
    a = np.sort(rng.uniform(0.0, 2 * np.pi, n))
    r = rng.uniform(0.3, 4.0)
    points = np.stack([r * np.cos(a), r * np.sin(a) * rng.uniform(0.3, 1.0), np.zeros(n)],
                      axis=1).astype(np.float32).astype(float)
    t = placed(rng, mv, centre(rng))
    to_eye = mv @ t
    edges = np.stack([np.arange(n), (np.arange(n) + 1) % n], axis=1)
    corners = homogeneous(points) @ to_eye.T
    reaches_eye = bool(corners[:, 2].max() >= 0.0)
    return (["polygon", n, *points.ravel(), *t.T.ravel()], to_eye, edge_samples(points, edges),
            near_crossings(corners, edges, near), reaches_eye)


def text(words):
    return " ".join(w if isinstance(w, str) else "%.9g" % w for w in words)


def write_batch(out, cases):
    words, projections, nears, to_eye, local, crossings, held_to_near = zip(*cases)
    found = case_bounds(np.array(projections), np.array(nears), np.array(to_eye),
                        np.array(local), np.array([padded(c) for c in crossings]))
    held_to_near = np.array(held_to_near)
    found[held_to_near, 6:] = found[held_to_near, :6]
    for line, bounds in zip(words, found):
        out.write(text(line + list(bounds)) + "\n")


def main():
    count, seed, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = np.random.default_rng(seed)
    makers = [sphere_case, ellipsoid_case, frustum_case, polygon_case]
    with open(output, "w") as out:
        cases = []
        for i in range(count):
            p, mv = view(rng)
            near = p[2, 3] / (p[2, 2] - 1.0)
            volume, *samples = makers[i % 4](rng, mv, near)
            words = [volume[0], *p.T.ravel(), *mv.T.ravel(), *volume[1:]]
            cases.append((words, p, near, *samples))
            if len(cases) == 200 or i == count - 1:
                write_batch(out, cases)
                cases = []


if __name__ == "__main__":
    main()
