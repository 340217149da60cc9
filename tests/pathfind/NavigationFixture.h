/* What the navigation and route tests share: a world of sectors and obstacles placed without
 * scale, settled into the spatial index and linked, a route's points as a list, and the
 * networkx and shapely oracles of tests/pathfind/scripts.
 */

#pragma once

#include "corelib/Buffer.h"
#include "math/Transform.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/ObstacleBox.h"
#include "pathfind/ObstacleSphere.h"
#include "pathfind/PathRoute.h"
#include "tests/pathfind/ObstacleFixture.h"
#include "tests/world/NodeFakes.h"

#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Owns its nodes; they go before the world that indexes them.
class NavigationScene {
public:
    // A sector whose floor's centre lies at floor (so its box rises from there), turned about z.
    NavigationSector *addSector(const vec3 &floor, const vec3 &size, float angle = 0.0f) {
        auto *sector = new NavigationSector(size);
        sector->setWorldTransform(translate(floor + vec3(0.0f, 0.0f, size.z * 0.5f)) *
                                  rotate(vec3(0.0f, 0.0f, 1.0f), angle));
        nodes.emplace_back(sector);
        return sector;
    }
    ObstacleBox *addBox(const vec3 &centre, const vec3 &size, float angle = 0.0f) {
        auto *box = new ObstacleBox(size);
        box->setWorldTransform(translate(centre) * rotate(vec3(0.0f, 0.0f, 1.0f), angle));
        nodes.emplace_back(box);
        return box;
    }
    ObstacleSphere *addSphere(const vec3 &centre, float radius) {
        auto *sphere = new ObstacleSphere(radius);
        sphere->setWorldTransform(translate(centre));
        nodes.emplace_back(sphere);
        return sphere;
    }
    // Deletes a node the scene made.
    void remove(Node *node) {
        for (auto it = nodes.begin(); it != nodes.end(); ++it) {
            if (it->get() == node) {
                nodes.erase(it);
                return;
            }
        }
    }
    // The index takes in the moved nodes, then the moved navigation nodes link.
    void settle() {
        world.settle();
        Navigation::relinkNavigations();
    }

    FakeWorld world;
    std::vector<std::unique_ptr<Node>> nodes;
};

// A ball (size.x its radius) or a box turned about z, standing on the floor at centre, and its
// section in the floor's plane as the path_clearance oracle reads it: " 0 cx cy r" or
// " 4 x0 y0 x1 y1 x2 y2 x3 y3".
inline void addObstacleSection(NavigationScene &scene, bool ball, const vec3 &centre,
                               const vec3 &size, float angle, std::ostream &sections) {
    if (ball) {
        scene.addSphere(centre, size.x);
        sections << " 0 " << centre.x << " " << centre.y << " " << size.x;
        return;
    }
    ObstacleBox *box = scene.addBox(centre, size, angle);
    sections << " 4";
    for (int k = 0; k < 4; k++) {
        vec3 corner((k == 1 || k == 2) ? size.x * 0.5f : -size.x * 0.5f,
                    k >= 2 ? size.y * 0.5f : -size.y * 0.5f, 0.0f);
        vec3 w = box->getWorldTransform() * corner;
        sections << " " << w.x << " " << w.y;
    }
}

// count random obstacles on the floor, centres drawn from coordinate: every ball_every-th a ball
// of radius side / 2, the others boxes of two sides from side turned about z by angle. Gives
// their sections.
inline std::string addRandomObstacles(NavigationScene &scene, std::mt19937 &random, int count,
                                      int ball_every,
                                      std::uniform_real_distribution<float> coordinate,
                                      std::uniform_real_distribution<float> side,
                                      std::uniform_real_distribution<float> angle) {
    std::ostringstream sections;
    sections.precision(9);
    for (int i = 0; i < count; i++) {
        vec3 centre(coordinate(random), coordinate(random), 0.0f);
        if (i % ball_every == ball_every - 1) {
            addObstacleSection(scene, true, centre, vec3(side(random) * 0.5f), 0.0f, sections);
            continue;
        }
        vec3 size(side(random), side(random), 2.0f);
        addObstacleSection(scene, false, centre, size, angle(random), sections);
    }
    return sections.str();
}

inline std::vector<vec3> routePoints(const PathRoute &route) {
    std::vector<vec3> points;
    for (int i = 0; i < route.getNumPoints(); i++)
        points.push_back(route.getPoint(i));
    return points;
}

// The bytes of a route's or the path finder's saved state.
template <class Saved>
std::string savedState(const Saved &saved) {
    Buffer buffer;
    saved.saveState(buffer);
    std::string bytes(size_t(buffer.getSize()), '\0');
    buffer.seekSet(0);
    buffer.read(bytes.data(), 1, bytes.size());
    return bytes;
}

inline void fillBuffer(Buffer &buffer, const std::string &bytes) {
    buffer.clear();
    buffer.write(bytes.data(), 1, bytes.size());
    buffer.seekSet(0);
}
