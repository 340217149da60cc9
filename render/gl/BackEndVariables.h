/* BackEndVariables: the console variables that the graphics and sound back ends own. They exist
 * from program start whichever back end runs, so the configuration keeps the switches of every
 * back end and scripts can ask for the driver reports of any of them.
 *
 * The switches (saved, range 0-1) choose which driver features a back end uses; the string
 * variables (not saved, empty until their back end starts) report what the driver said. A back
 * end that is not running leaves its variables alone.
 *
 * Rules of use: main thread only. Only the OpenGL ones are declared here, for the OpenGL back
 * end; the others are found by name, like every console variable.
 */

#pragma once

#include "corelib/ConsoleVariable.h"

extern ConsoleVariableBool gl_render_use_arb_draw_instanced;
extern ConsoleVariableBool gl_render_use_arb_transform_feedback;
extern ConsoleVariableBool gl_render_use_arb_tessellation_shader;
extern ConsoleVariableBool gl_render_use_arb_shader_bit_encoding;
extern ConsoleVariableBool gl_render_use_arb_blend_func_extended;
extern ConsoleVariableBool gl_render_use_arb_uniform_buffer_object;
extern ConsoleVariableBool gl_render_use_arb_sample_shading;
extern ConsoleVariableBool gl_render_use_arb_compute_shader;
extern ConsoleVariableBool gl_render_skip_errors;

extern ConsoleVariableString gl_render_vendor;
extern ConsoleVariableString gl_render_renderer;
extern ConsoleVariableString gl_render_version;
extern ConsoleVariableString gl_render_shading_language;
extern ConsoleVariableString gl_render_extensions;
