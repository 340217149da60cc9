"""Which sectors and nodes a camera sees through portals, on a floor plan, with shapely.

Reads views on standard input, each ended by a line "end" (all nodes tall enough that only x
and z matter):
    camera X Z DX DZ HALF_ANGLE_DEGREES NEAR
    sector NAME X0 Z0 X1 Z1
    portal NAME X0 Z0 X1 Z1 CX CZ RADIUS SECTOR [SECTOR]
    node NAME X0 Z0 X1 Z1
The sectors and portals form a tree from the sector that holds the camera. Each sector's view
is the camera's wedge clipped by every portal on its chain (the region beyond the portal's line
and between the rays from the camera through its ends); a camera within a portal's sphere looks
through it unclipped. Prints one verdict per sector and node, and "end" after each view:
    must NAME    the view meets it by more than a sliver: the pass has to return it
    never NAME   it lies clearly outside some plane of the view: the pass must not return it
    either NAME  only a conservative plane-by-plane test can tell
"""

import math
import sys

from shapely.geometry import LineString, Polygon

BIG = 1.0e4
EPS_LENGTH = 1.0e-2
EPS_AREA = 1.0e-4
MARGIN = 1.0e-3


def half_plane(point, normal):
    """(nx, nz, c) with nx * x + nz * z + c >= 0 inside."""
    return (normal[0], normal[1], -(normal[0] * point[0] + normal[1] * point[1]))


def value(plane, p):
    return plane[0] * p[0] + plane[1] * p[1] + plane[2]


def polygon(planes):
    region = Polygon([(-BIG, -BIG), (BIG, -BIG), (BIG, BIG), (-BIG, BIG)])
    for nx, nz, c in planes:
        length = math.hypot(nx, nz)
        nx, nz, c = nx / length, nz / length, c / length
        foot = (-nx * c, -nz * c)
        t = (-nz, nx)
        side = Polygon([
            (foot[0] - t[0] * BIG, foot[1] - t[1] * BIG),
            (foot[0] + t[0] * BIG, foot[1] + t[1] * BIG),
            (foot[0] + t[0] * BIG + nx * BIG, foot[1] + t[1] * BIG + nz * BIG),
            (foot[0] - t[0] * BIG + nx * BIG, foot[1] - t[1] * BIG + nz * BIG),
        ])
        region = region.intersection(side)
    return region


def ray_plane(camera, through, inner):
    """The plane through the camera and a point whose inner side holds the point inner."""
    u = (through[0] - camera[0], through[1] - camera[1])
    n = (-u[1], u[0])
    if n[0] * (inner[0] - camera[0]) + n[1] * (inner[1] - camera[1]) < 0:
        n = (-n[0], -n[1])
    return half_plane(camera, n)


def portal_planes(camera, p0, p1):
    d = (p1[0] - p0[0], p1[1] - p0[1])
    n = (-d[1], d[0])
    if n[0] * (camera[0] - p0[0]) + n[1] * (camera[1] - p0[1]) > 0:
        n = (-n[0], -n[1])
    return [half_plane(p0, n), ray_plane(camera, p0, p1), ray_plane(camera, p1, p0)]


def passes_each(planes, points):
    """The conservative test: for every plane some point lies in front of it (within the
    margin that rounding takes)."""
    return all(any(value(pl, p) > -MARGIN for p in points) for pl in planes)


def evaluate(lines):
    sectors, portals, nodes, camera = {}, [], [], None
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] == "camera":
            x, z, dx, dz, half, near = map(float, words[1:7])
            camera = ((x, z), (dx, dz), math.radians(half), near)
        elif words[0] == "sector":
            sectors[words[1]] = tuple(map(float, words[2:6]))
        elif words[0] == "portal":
            numbers = list(map(float, words[2:9]))
            portals.append((words[1], (numbers[0], numbers[1]), (numbers[2], numbers[3]),
                            (numbers[4], numbers[5]), numbers[6], words[9:]))
        elif words[0] == "node":
            nodes.append((words[1], tuple(map(float, words[2:6]))))

    eye, forward, half, near = camera
    left = (forward[0] * math.cos(half) - forward[1] * math.sin(half),
            forward[0] * math.sin(half) + forward[1] * math.cos(half))
    right = (forward[0] * math.cos(-half) - forward[1] * math.sin(-half),
             forward[0] * math.sin(-half) + forward[1] * math.cos(-half))
    ahead = (eye[0] + forward[0], eye[1] + forward[1])
    wedge = [
        ray_plane(eye, (eye[0] + left[0], eye[1] + left[1]), ahead),
        ray_plane(eye, (eye[0] + right[0], eye[1] + right[1]), ahead),
        half_plane((eye[0] + forward[0] * near, eye[1] + forward[1] * near), forward),
    ]

    def holds(name):
        x0, z0, x1, z1 = sectors[name]
        return x0 < eye[0] < x1 and z0 < eye[1] < z1

    start = next(name for name in sectors if holds(name))
    verdicts = {name: "never" for name in sectors}
    sure_regions, maybe_regions = [], []

    # Depth first from the camera sector; certain tells whether the chain so far is sure.
    stack = [(start, None, wedge, True)]
    verdicts[start] = "must"
    while stack:
        sector, came_by, planes, certain = stack.pop()
        region = polygon(planes)
        for name, p0, p1, center, radius, linked in portals:
            if sector not in linked or name == came_by:
                continue
            within = math.hypot(eye[0] - center[0], eye[1] - center[1]) <= radius
            narrowed = planes if within else planes + portal_planes(eye, p0, p1)
            if within:
                seen, maybe = True, True
            else:
                seen = LineString([p0, p1]).intersection(region).length > EPS_LENGTH
                maybe = passes_each(planes, [p0, p1])
            if not maybe:
                continue
            sure = certain and seen
            if len(linked) == 1:
                (sure_regions if sure else maybe_regions).append(narrowed)
                continue
            behind = linked[0] if linked[1] == sector else linked[1]
            verdicts[behind] = "must" if sure else "either"
            stack.append((behind, name, narrowed, sure))

    for name, (x0, z0, x1, z1) in nodes:
        corners = [(x0, z0), (x1, z0), (x1, z1), (x0, z1)]
        shape = Polygon(corners)
        if any(shape.intersection(polygon(r)).area > EPS_AREA for r in sure_regions):
            verdicts[name] = "must"
        elif any(passes_each(r, corners) for r in sure_regions + maybe_regions):
            verdicts[name] = "either"
        else:
            verdicts[name] = "never"
    for name, verdict in sorted(verdicts.items()):
        print(verdict, name)


def main():
    lines = []
    for line in sys.stdin:
        if line.strip() == "end":
            evaluate(lines)
            print("end")
            lines = []
        else:
            lines.append(line)


main()
