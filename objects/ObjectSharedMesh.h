/* ObjectSharedMesh: a dynamic mesh of the render manager's cache that every object of a kind
 * shares by name: the sky's sphere, slices and shadow quad, the volumes' meshes, the water's
 * grids and volume.
 *
 * A mesh built once (mode 0, static buffers) keeps its vertices from draw to draw; one that its
 * objects rewrite at every draw streams them (mode 1). The first load of a name decides the
 * mode. Each user states the vertex format it writes: a mesh that holds another format takes
 * that one and is emptied, since its vertices were laid out for the other.
 *
 * Rules of use: main thread, while drawing; the handle belongs to the object and is bound to
 * the named entry at its first use. Without a render manager the answer is null.
 */

#pragma once

#include "render/core/RenderSharedPtr.h"
#include "render/resources/MeshDynamic.h"

MeshDynamic *objectSharedMesh(RenderSharedPtr<MeshDynamic> &handle, const char *name, int mode,
                              const MeshDynamicAttribute *format, int num);
