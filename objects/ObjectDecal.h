/* ObjectDecal: one decal's geometry on one surface of an object, as the object sees it.
 *
 * The surface's decal list owns its pieces: deleting a piece takes it out of its decal's list
 * (the piece's own business), and the object deletes every piece of a surface that it drops or
 * rebuilds. The object clones pieces into its clones, brings them up to date and clears their
 * material when a library material goes away, and writes them into its hierarchy records.
 *
 * Rules of use: main thread, or under the object's decal lock.
 */

#pragma once

class Material;
class Object;
class Stream;

class ObjectDecal {
public:
    virtual ~ObjectDecal() = default;

    // A copy of the piece on the same surface of another object; the caller appends it.
    virtual ObjectDecal *clone(Object *object) const = 0;
    // Brings the geometry up to date before its material is looked at.
    virtual void update() = 0;
    // 1 makes the next update rebuild the geometry (the surface under it has changed shape).
    virtual void setDirty(int dirty) = 0;
    virtual Material *getMaterial() const = 0;
    virtual void setMaterial(Material *material) = 0;
    // A clone or a restored piece that names a decal enters that decal's list.
    virtual void joinDecal() {}
    // 1, or 0 when the piece could not be written.
    virtual int saveState(Stream &stream) const = 0;
};
