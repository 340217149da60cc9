/* Decal: the base of the decal node types (DecalOmni, DecalProj, DecalOrtho).
 *
 * A decal is a projector placed in the world. Asked to create, it finds the object surfaces
 * inside its projection volume, cuts their triangles to the volume, gives every cut vertex a
 * homogeneous texture coordinate from the projection and a fade from its depth along the
 * projection axis, and hands the result to one ObjectDecalPiece per object surface, which
 * stores, draws and expires it. The decal keeps the list of the pieces it made, the material
 * they draw with and the masks, offset, life and fade times it gives them; each type supplies
 * its volume (a projection and a depth plane in the decal's space) and calls project or
 * project_object once per frustum.
 *
 * Which surfaces receive a piece: objects of the mesh, skinned, dynamic and terrain types whose
 * surface is enabled, has its decal option set and shares a bit of its decal mask with the
 * decal's. A triangle is kept when each of the volume's six planes has a vertex strictly inside,
 * and, unless the decal is two sided, when none of its vertex normals points along the
 * projection (zero counts as facing the projector). Skinned triangles are kept whole and
 * re-skinned by their piece; the others are cut by the six planes.
 *
 * Material: by name from the world's library, shared with it; getMaterialInherit replaces it by
 * a private child the decal owns. A private material is counted (DecalMaterialHolds): the decal
 * and every piece drawing with it hold it, so pieces the decal let go of, or made before it took
 * another material, never draw with a deleted one.
 *
 * Files and states: a type reads and writes its own keys first and then calls these, which
 * handle the decal's keys, its pieces (world files only) and then the node's. The pieces' state
 * travels with the hierarchy records of their objects.
 *
 * Rules of use:
 * - Only the subclasses are made: the base has no type id of its own and projects nothing.
 * - A piece in the list points back to this decal; deleting the piece takes it out of the list
 *   (and out of its object surface's list). clear deletes every piece, release lets them live
 *   on without a decal, the destructor clears.
 * - Projection runs on the main thread; it keeps its lists on the stack up to 128 entries.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"
#include "world/Node.h"

class Material;
class Object;
class ObjectDecalPiece;

class Decal : public Node {
public:
    ~Decal() override;

    void setDecalMask(int mask) { decal_mask = mask; }
    int getDecalMask() const { return decal_mask; }
    void setLightMask(int mask) { light_mask = mask; }
    int getLightMask() const { return light_mask; }
    void setViewportMask(int mask) { viewport_mask = mask; }
    int getViewportMask() const { return viewport_mask; }
    void setDynamic(int value) { dynamic = value != 0; }
    int isDynamic() const { return dynamic; }
    void setTwoSided(int value) { two_sided = value != 0; }
    int getTwoSided() const { return two_sided; }
    // Greater than 0, else 0; a value that is not finite is refused (logged).
    void setOffset(float value);
    float getOffset() const { return offset; }
    // Negative: the pieces never expire.
    void setLifeTime(float time) { life_time = time; }
    float getLifeTime() const { return life_time; }
    // Greater than 0, else 0.
    void setFadeTime(float time);
    float getFadeTime() const { return fade_time; }
    // (scale s, scale t, offset s, offset t) applied to the projected texture coordinates.
    void setTexCoord(const vec4 &value) { texcoord = value; }
    const vec4 &getTexCoord() const { return texcoord; }

    // The library material of that name; null (or a name nothing answers, logged) for none.
    // A private material is let go of first. Pieces keep the material they were given.
    void setMaterial(const char *name);
    Material *getMaterial() const { return material; }
    // The material made private on first call; null without a material.
    Material *getMaterialInherit();
    const char *getMaterialName() const;
    int isMaterialInherited() const { return material_inherited; }

    // Every live decal whose material is this one or a child of it gets none: the material
    // manager removes the material, or clears its library (through releaseMaterial, decal by
    // decal).
    static void removeMaterial(const Material *material);
    static void clearMaterials(const Material *material) { removeMaterial(material); }
    void releaseMaterial(const Material *removed) override;

    // The pieces this decal made that still belong to it. getObjectDecal brings the piece up to
    // date first; removeObjectDecal takes out the first entry equal to the piece.
    int getNumObjectDecals() const { return pieces.size(); }
    ObjectDecalPiece *getObjectDecal(int num) const;
    void addObjectDecal(ObjectDecalPiece *piece);
    void removeObjectDecal(ObjectDecalPiece *piece);

    // Deletes every piece.
    virtual void clear();
    // Projects the decal onto the one object, or onto every object inside its volume; nothing
    // in the base or while the node is disabled.
    virtual void create(Object *) {}
    virtual void create() {}
    // Lets go of every piece: each stays on its object until its own life ends.
    virtual void release();

    // The volume's bounds in the decal's space, as its type last set them.
    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

    void renderHandler() override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_enabled() override;
    void transform_changed() override;

    // The projection matrix and depth plane are in the decal's space. project asks the world's
    // spatial index for the objects whose bounds meet the volume; project_object projects onto
    // the one object.
    void project(const mat4 &projection, const vec4 &plane);
    void project_object(const mat4 &projection, const vec4 &plane, Object *object);

protected:
    explicit Decal(int type);

    // The decal part of a clone (the pieces cloned onto the same surfaces), then the node part.
    void copyDecal(Decal *decal) const;
    // One volume of the type: the projection with the depth plane that fades to 0 at the
    // radius, onto the object or, for null, onto every object inside it. Nothing while the
    // node is disabled or the volume is empty (a singular projection).
    void project_volume(const mat4 &projection, float radius, int is_volume, Object *object);
    // New bounds, and the decal's place in the spatial index after them.
    void set_bounds(const BoundBox &box, const BoundSphere &sphere);
    // The shape setters' rule: a value greater than 0 is kept (up to NODE_BOX_SIZE_MAX), any
    // other gives 0; a value that is not finite is refused with a logged error (0 returned).
    static int set_positive(const char *function, const char *name, float value,
                            float &target);

private:
    void drop_material();
    void recreate();
    // Whether the surface takes pieces of this decal.
    int accepts(const Object *object, int surface) const;
    // The settings every piece from first on receives, then its geometry.
    void finish_pieces(int first);
    void load_pieces(const Xml *xml);
    int save_pieces(Xml *xml) const;
    int restore_material(Stream &stream);

    int decal_mask = 1;
    int light_mask = 1;
    int viewport_mask = 1;
    unsigned char dynamic = 0;
    unsigned char two_sided = 0;
    float offset = 0.0f;
    float life_time = -1.0f;
    float fade_time = 1.0f;
    vec4 texcoord = vec4(1.0f, 1.0f, 0.0f, 0.0f);
    int material_inherited = 0;
    Material *material = nullptr;
    Vector<ObjectDecalPiece *> pieces;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
