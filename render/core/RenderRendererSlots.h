/* The cache slots of the frame driver's shader parameters: each name has its own in every
 * shader, so that a program looks a name up once.
 *
 * Rules of use: internal to the frame driver's sources; a slot number names one parameter only.
 */

#pragma once

namespace render_slots {

// Cache slots of the renderer's parameters in every shader.
enum {
    SLOT_VIEWPORT = 0,
    SLOT_DEPTH_RANGE,
    SLOT_SOLID_COLOR,
    SLOT_AMBIENT_COLOR,
    SLOT_ENVIRONMENT,
    SLOT_PROJECTION,
    SLOT_IMODELVIEW,
    SLOT_CAMERA_POSITION,
    SLOT_POLYGON_FRONT,
    SLOT_TRANSFORM,
    SLOT_INSTANCES,
    SLOT_LIGHT_DIRECTION = 13,
    SLOT_LIGHT_COLOR,
    SLOT_SCATTERING_UP_DIRECTION = 29,
    SLOT_MATERIAL_STATES = 38,
    SLOT_MATERIAL_PARAMETERS = 102,
    SLOT_MATERIAL_DETAIL = 166,
    SLOT_MATERIAL_FRESNEL,
    SLOT_MATERIAL_TEXTURES,
    SLOT_MATERIAL_TESSELLATION_FACTOR,
    SLOT_MATERIAL_TESSELLATION_DISTANCE,
    SLOT_MATERIAL_ANIMATION_STEM,
    SLOT_MATERIAL_ANIMATION_LEAF,
    SLOT_MATERIAL_ANIMATION_WIND,
    SLOT_MATERIAL_REFLECTION_TRANSFORM,
    SLOT_MATERIAL_REFLECTION_CENTER,
    SLOT_MATERIAL_REFLECTION_RADIUS,
    SLOT_MATERIAL_REFLECTION_COLOR,
    SLOT_MATERIAL_SHADING,
    SLOT_MATERIAL_DEFERRED = 180,
    SLOT_SURFACE_DISTANCES = 183,
    SLOT_SURFACE_BOUND_SPHERE,
    SLOT_SPACER_NUM_SPACERS,
    SLOT_SPACER_PARAMETERS,
    SLOT_SPACER_TRANSFORMS,
};

// Past this many entries the state slots would run into the parameter slots, and those into
// the named blocks.
constexpr int CACHED_ENTRIES = SLOT_MATERIAL_PARAMETERS - SLOT_MATERIAL_STATES;

} // namespace render_slots
