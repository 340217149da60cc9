/* MeshPositions: a triangle surface kept as bare positions and 16-bit indices, three per
 * triangle, as the occluder mesh and the navigation mesh keep theirs, and its transfers to and
 * from mesh files, element children and saved-state records.
 *
 * Rules of use:
 * - From a mesh file come the distinct positions of every surface, surface after surface, and
 *   the surfaces' triangles as indices into them; more than MESH_POSITIONS_MAX positions do not
 *   fit the indices and refuse the file. A file is written as one surface of the given name.
 * - Elements and records are outside input: these readers only move the numbers. The owner
 *   checks what arrived (finite positions, indices below the count) and logs in its own name;
 *   every failure here leaves both arrays empty.
 * - Records are read entry by entry, so a count larger than the bytes hold ends at their end
 *   instead of allocating from the count.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec3.h"

class StateReader;
class StateWriter;
class Xml;

constexpr int MESH_POSITIONS_MAX = 65535;

enum MeshPositionsResult {
    MESH_POSITIONS_DONE,
    MESH_POSITIONS_UNREADABLE, // the file did not load, or the record was cut short
    MESH_POSITIONS_TOO_MANY,   // more positions than the indices can name
};

// count receives the number of positions the file holds, also when there are too many.
MeshPositionsResult mesh_positions_load(const char *name, Vector<vec3> &positions,
                                        Vector<unsigned short> &indices, long long &count);
// 1 when the file was written.
int mesh_positions_save(const char *name, const char *surface, const Vector<vec3> &positions,
                        const Vector<unsigned short> &indices);

// The children "vertex" (attribute "num_vertex", x y z per position) and "indices" (attribute
// "num_indices"), each only when its array is not empty.
void mesh_positions_save_elements(Xml *xml, const Vector<vec3> &positions,
                                  const Vector<unsigned short> &indices);

// int32 count, then x y z per position; int32 count, then a uint16 per index.
void mesh_positions_write(StateWriter &out, const Vector<vec3> &positions,
                          const Vector<unsigned short> &indices);
MeshPositionsResult mesh_positions_read(StateReader &in, Vector<vec3> &positions,
                                        Vector<unsigned short> &indices);
