/* DecalMaterialHolds: who still draws with a decal's private material.
 *
 * A decal that makes its material private (Decal::getMaterialInherit) owns a child material
 * that no library knows, and every piece it projects draws with that same pointer. Pieces
 * outlive the decal's hold on it: a released piece, or one left behind when the decal takes
 * another material, keeps drawing until its own life ends. So a private material is counted:
 * the decal holds it once, every piece that draws with it holds it once more, and the last
 * release deletes it.
 *
 * Rules of use:
 * - own registers a material that has no holder yet with the owner's hold; hold and release
 *   of a material never owned (a library one, or null) do nothing.
 * - Main thread only, like the decal and piece calls that use it.
 */

#pragma once

class Material;

class DecalMaterialHolds {
public:
    static void own(Material *material);
    static void hold(Material *material);
    // The last release of an owned material deletes it.
    static void release(Material *material);
    // 1 while some decal or piece holds the private material.
    static int isOwned(const Material *material);
    static int getNumHolds(const Material *material);
};
