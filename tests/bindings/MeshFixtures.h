/* Mesh files for the object class tests and the bindings fuzz target, written with the engine's
 * own writers so that what they hold is stated here:
 * - writeTwoSurfaceMesh: a ".mesh" of two surfaces, a "floor" quad of 4 vertices and 6 indices
 *   in the z = 0 plane and a "post" triangle of 3 vertices standing on it.
 * - writeThreeBoneMesh: a ".smesh" whose bones "hip", "knee" and "foot" form a chain (hip the
 *   root), whose own animation has four frames that bend, move and scale every bone (frame 0 is
 *   the bind pose), and whose two surfaces "leg" (4 vertices blending hip and knee) and "toe"
 *   (3 vertices on the foot) give every bone some weight.
 *
 * Rules of use: each returns whether the file was written.
 */

#pragma once

#include "render/resources/Mesh.h"
#include "render/resources/MeshSkinned.h"

inline bool writeTwoSurfaceMesh(const char *path) {
    const vec3 floor[] = {vec3(-1.0f, -1.0f, 0.0f), vec3(1.0f, -1.0f, 0.0f),
                          vec3(1.0f, 1.0f, 0.0f), vec3(-1.0f, 1.0f, 0.0f)};
    const vec3 post[] = {vec3(0.0f, 0.0f, 0.0f), vec3(0.5f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 2.0f)};
    MeshVertex vertices[4];
    for (int i = 0; i < 4; i++)
        vertices[i] = {floor[i], vec3(0.0f, 0.0f, 1.0f), vec4(1.0f, 0.0f, 0.0f, 1.0f),
                       vec4(floor[i].x, floor[i].y, 0.0f, 0.0f)};
    Mesh mesh;
    const int quad[] = {0, 1, 2, 2, 3, 0};
    if (mesh.addSurface("floor", vertices, 4, quad, 6) != 1)
        return false;
    for (int i = 0; i < 3; i++)
        vertices[i] = {post[i], vec3(0.0f, -1.0f, 0.0f), vec4(1.0f, 0.0f, 0.0f, -1.0f),
                       vec4(post[i].x, post[i].z, 1.0f, 1.0f)};
    const int triangle[] = {0, 1, 2};
    return mesh.addSurface("post", vertices, 3, triangle, 3) == 2 && mesh.save(path) == 1;
}

inline bool writeThreeBoneMesh(const char *path) {
    MeshSkinned mesh;
    mesh.addBone("hip", -1);
    mesh.addBone("knee", 0);
    mesh.addBone("foot", 1);
    for (int f = 0; f < 4; f++) {
        MeshSkinnedTransform frame[3];
        for (int bone = 0; bone < 3; bone++) {
            float k = float(f);
            frame[bone].position = vec4(bone == 0 ? 0.25f * k : 0.0f, bone == 0 ? 0.0f : 1.0f,
                                        0.1f * k * float(bone), 1.0f + 0.05f * k * float(bone));
            vec3 axis = bone == 2 ? vec3(1.0f, 0.0f, 0.0f) : vec3(0.0f, 0.0f, 1.0f);
            frame[bone].rotation = quat(axis, 12.0f * k * float(bone + 1));
        }
        mesh.addFrame(frame);
    }
    MeshSkinnedVertex leg[4];
    for (int i = 0; i < 4; i++) {
        leg[i].position = vec3(float(i & 1) * 0.2f, float(i >> 1) * 2.0f, 0.0f);
        leg[i].normal = vec3(0.0f, 0.0f, 1.0f);
        leg[i].tangent = vec4(1.0f, 0.0f, 0.0f, 1.0f);
        leg[i].num_weights = 2;
        leg[i].weights[0] = {0, 1.0f - 0.25f * float(i)};
        leg[i].weights[1] = {1, 0.25f * float(i)};
    }
    const int quad[] = {0, 1, 3, 3, 2, 0};
    mesh.addSurface("leg", leg, 4, quad, 6);
    MeshSkinnedVertex toe[3];
    for (int i = 0; i < 3; i++) {
        toe[i].position = vec3(float(i) * 0.1f, 3.0f, float(i % 2) * 0.3f);
        toe[i].normal = vec3(0.0f, 1.0f, 0.0f);
        toe[i].num_weights = 1;
        toe[i].weights[0] = {2, 1.0f};
    }
    const int triangle[] = {0, 1, 2};
    mesh.addSurface("toe", toe, 3, triangle, 3);
    return mesh.getNumSurfaces() == 2 && mesh.save(path) == 1;
}
