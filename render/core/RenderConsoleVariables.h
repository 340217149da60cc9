/* The render console variables that the frame driver and the editor read directly, each defined
 * beside the render code that owns it: whether a world load creates its materials' shaders, and
 * the use, force, skip and show switches of the passes.
 */

#pragma once

#include "corelib/ConsoleVariable.h"

extern ConsoleVariableBool render_manager_create_shaders;
extern ConsoleVariableBool render_use_queries;
extern ConsoleVariableBool render_force_no_shadows;
extern ConsoleVariableBool render_skip_deferred;
extern ConsoleVariableBool render_skip_post_materials;
extern ConsoleVariableBool render_skip_reflection;
extern ConsoleVariableBool render_skip_light_prob;
extern ConsoleVariableBool render_skip_occlusion;
extern ConsoleVariableBool render_skip_auxiliary;
extern ConsoleVariableBool render_skip_refraction;
extern ConsoleVariableBool render_skip_motion_blur;
extern ConsoleVariableBool render_skip_scattering;
extern ConsoleVariableBool render_skip_render_materials;
extern ConsoleVariableBool render_skip_opacity_ambient;
extern ConsoleVariableBool render_skip_opacity_light;
extern ConsoleVariableBool render_skip_transparent_ambient;
extern ConsoleVariableBool render_skip_transparent_light;
extern ConsoleVariableBool render_skip_decal_ambient;
extern ConsoleVariableBool render_skip_decal_light;
extern ConsoleVariableBool render_show_queries;
extern ConsoleVariable<int> render_show_triangles;
extern ConsoleVariableBool render_show_decals;
