/* The back ends' console variables. The switches are saved in the configuration, which the
 * console reads when it starts, before any back end does; the driver reports are not.
 */

#include "render/gl/BackEndVariables.h"

// The OpenGL back end's (GLRender).
ConsoleVariableBool gl_render_use_arb_draw_instanced("gl_render_use_arb_draw_instanced",
                                                     "ARB_draw_instanced extension toggle\n"
                                                     "0 is not to use ARB_draw_instanced\n"
                                                     "1 is to use ARB_draw_instanced\n",
                                                     1, 1);
// The last two arguments are the save flag and the starting value: 1, 0 here means saved in the
// configuration and off until someone turns it on. Among the OpenGL extension switches this one,
// uniform buffers and compute shaders start off; the others start on.
ConsoleVariableBool gl_render_use_arb_transform_feedback("gl_render_use_arb_transform_feedback",
                                                         "ARB_transform_feedback extension toggle\n"
                                                         "0 is not to use ARB_transform_feedback\n"
                                                         "1 is to use ARB_transform_feedback\n",
                                                         1, 0);
// The extension adds the control and evaluation stages between the vertex and geometry shaders and
// draws patches instead of plain primitives.
ConsoleVariableBool
    gl_render_use_arb_tessellation_shader("gl_render_use_arb_tessellation_shader",
                                          "ARB_tessellation_shader extension toggle\n"
                                          "0 is not to use ARB_tessellation_shader\n"
                                          "1 is to use ARB_tessellation_shader\n",
                                          1, 1);
// The extension gives shaders functions such as floatBitsToInt, which reinterpret the bits of a
// value without converting it: 1.0 becomes 0x3F800000, not 1.
ConsoleVariableBool
    gl_render_use_arb_shader_bit_encoding("gl_render_use_arb_shader_bit_encoding",
                                          "ARB_shader_bit_encoding extension toggle\n"
                                          "0 is not to use ARB_shader_bit_encoding\n"
                                          "1 is to use ARB_shader_bit_encoding\n",
                                          1, 1);
// The extension lets a fragment shader give a second colour to the blend equation (dual-source
// blending), so that a blend factor can differ for each channel.
ConsoleVariableBool
    gl_render_use_arb_blend_func_extended("gl_render_use_arb_blend_func_extended",
                                          "ARB_blend_func_extended extension toggle\n"
                                          "0 is not to use ARB_blend_func_extended\n"
                                          "1 is to use ARB_blend_func_extended\n",
                                          1, 1);
// Starts off. The extension lets a block of uniforms be read from a buffer object instead of being
// set one by one in each program.
ConsoleVariableBool
    gl_render_use_arb_uniform_buffer_object("gl_render_use_arb_uniform_buffer_object",
                                            "ARB_uniform_buffer_object extension toggle\n"
                                            "0 is not to use ARB_uniform_buffer_object\n"
                                            "1 is to use ARB_uniform_buffer_object\n",
                                            1, 0);
// The extension makes the fragment shader run for several samples of a pixel instead of once for
// the whole pixel. This smooths edges inside a surface, which plain multisampling does not, but
// costs more shading work.
ConsoleVariableBool gl_render_use_arb_sample_shading("gl_render_use_arb_sample_shading",
                                                     "ARB_sample_shading extension toggle\n"
                                                     "0 is not to use ARB_sample_shading\n"
                                                     "1 is to use ARB_sample_shading\n",
                                                     1, 1);
// Starts off, as the last of the extension switches. The extension runs shaders outside the
// drawing pipeline, in work groups.
ConsoleVariableBool gl_render_use_arb_compute_shader("gl_render_use_arb_compute_shader",
                                                     "ARB_compute_shader extension toggle\n"
                                                     "0 is not to use ARB_compute_shader\n"
                                                     "1 is to use ARB_compute_shader\n",
                                                     1, 0);
// The sense is turned round from the switches above: 1 takes something away, so the starting 0
// keeps the error checks on. Asking OpenGL for errors can make the program wait for the driver,
// which is the price of leaving them on.
ConsoleVariableBool gl_render_skip_errors("gl_render_skip_errors",
                                          "skip OpenGL errors\n"
                                          "0 is to check OpenGL errors\n"
                                          "1 is to skip OpenGL errors\n",
                                          1, 0);

// From here on come reports, with a save flag of 0: they describe the driver of the present run,
// and a stored copy could name another machine's. Like the switches above, they have external
// linkage, so other source files can use them as objects.
ConsoleVariableString gl_render_vendor("gl_render_vendor", "OpenGL render vendor", 0, "");
ConsoleVariableString gl_render_renderer("gl_render_renderer", "OpenGL render renderer", 0, "");
ConsoleVariableString gl_render_version("gl_render_version", "OpenGL render version", 0, "");
// Kept apart from the version above because OpenGL numbers its shading language separately and
// reports it through a query of its own.
ConsoleVariableString gl_render_shading_language("gl_render_shading_language",
                                                 "OpenGL shading language version", 0, "");
// A core profile context names its extensions one at a time through glGetStringi, so there a
// single string has to be joined from them.
ConsoleVariableString gl_render_extensions("gl_render_extensions", "OpenGL render extensions", 0,
                                           "");

namespace {

// The Direct3D and sound back ends' (subsystems of their own).
ConsoleVariableBool d3d9_render_use_instancing("d3d9_render_use_instancing",
                                               "instancing toggle\n"
                                               "0 is not to use instancing\n"
                                               "1 is to use instancing\n",
                                               1, 1);
// Inside the unnamed namespace the C++ names are invisible to other source files, so these
// variables can be reached from outside only by their quoted names. Changing a quoted name
// therefore also cuts the link to values saved under it. Direct3D 9 itself has no standard state
// for alpha to coverage; drivers offer it through special render state values.
ConsoleVariableBool d3d9_render_use_alpha_to_coverage("d3d9_render_use_alpha_to_coverage",
                                                      "alpha to coverage toggle\n"
                                                      "0 is not to use alpha to coverage\n"
                                                      "1 is to use alpha to coverage\n",
                                                      1, 1);
// This is the four-sample fetch of depth textures that D3D9Texture marks with USAGE_FETCH4.
ConsoleVariableBool d3d9_render_use_ati_texture_fetch_4("d3d9_render_use_ati_texture_fetch_4",
                                                        "ATI texture fetch 4 extension toggle\n"
                                                        "0 is not to use ATI texture fetch 4\n"
                                                        "1 is to use ATI texture fetch 4\n",
                                                        1, 1);
// With this driver feature, sampling a depth texture returns the result of the depth comparison,
// which can be filtered, instead of the stored depth.
ConsoleVariableBool
    d3d9_render_use_nvidia_hardware_shadow("d3d9_render_use_nvidia_hardware_shadow",
                                           "NVIDIA hardware shadow extension toggle\n"
                                           "0 is not to use NVIDIA hardware shadow\n"
                                           "1 is to use NVIDIA hardware shadow\n",
                                           1, 1);
// Separate from the Direct3D 9 switch of the same purpose, so turning instancing off in one back
// end leaves the other as it was.
ConsoleVariableBool d3d11_render_use_instancing("d3d11_render_use_instancing",
                                                "instancing toggle\n"
                                                "0 is not to use instancing\n"
                                                "1 is to use instancing\n",
                                                1, 1);
// The only Direct3D 11 switch here that starts off.
ConsoleVariableBool d3d11_render_use_transforming("d3d11_render_use_transforming",
                                                  "transforming toggle\n"
                                                  "0 is not to use transforming\n"
                                                  "1 is to use transforming\n",
                                                  1, 0);
// Hull and domain shaders need feature level 11.0, so on a device of a lower level this switch has
// nothing to turn on.
ConsoleVariableBool d3d11_render_use_tessellation("d3d11_render_use_tessellation",
                                                  "tessellation toggle\n"
                                                  "0 is not to use tessellation\n"
                                                  "1 is to use tessellation\n",
                                                  1, 1);
ConsoleVariableBool d3d11_render_use_feature_level_11("d3d11_render_use_feature_level_11",
                                                      "feature level 11.0 toggle\n"
                                                      "0 is not to use feature level 11.0\n"
                                                      "1 is to use feature level 11.0\n",
                                                      1, 1);
ConsoleVariableBool d3d11_render_use_feature_level_101("d3d11_render_use_feature_level_101",
                                                       "feature level 10.1 toggle\n"
                                                       "0 is not to use feature level 10.1\n"
                                                       "1 is to use feature level 10.1\n",
                                                       1, 1);
// On hardware of the 10.x levels compute shaders are optional and more limited than at 11.0, so a
// device has to be asked whether it has them.
ConsoleVariableBool d3d11_render_use_compute_shader_10("d3d11_render_use_compute_shader_10",
                                                       "compute shader 10.0 toggle\n"
                                                       "0 is not to use compute shader 10.0\n"
                                                       "1 is to use compute shader 10.0\n",
                                                       1, 1);
// Compute shaders of this kind come with feature level 11.0, so they also depend on the device
// reaching that level.
ConsoleVariableBool d3d11_render_use_compute_shader_11("d3d11_render_use_compute_shader_11",
                                                       "compute shader 11.0 toggle\n"
                                                       "0 is not to use compute shader 11.0\n"
                                                       "1 is to use compute shader 11.0\n",
                                                       1, 1);
// Direct3D 11 has no fixed-function alpha test, so the pixel shader has to reject pixels itself.
// This switch is apart from the one for feature level 10.1 and can be turned off while that level
// stays in use.
ConsoleVariableBool d3d11_render_use_alpha_test_level_101("d3d11_render_use_alpha_test_level_101",
                                                          "alpha test level 10.1 toggle\n"
                                                          "0 is not to use alpha test level 10.1\n"
                                                          "1 is to use alpha test level 10.1\n",
                                                          1, 1);
// Turned round like gl_render_skip_errors: the starting 0 leaves the OpenAL checks on.
ConsoleVariableBool al_sound_skip_errors("al_sound_skip_errors",
                                         "skip OpenAL errors\n"
                                         "0 is to check OpenAL errors\n"
                                         "1 is to skip OpenAL errors\n",
                                         1, 0);

// The remaining variables are reports again, with a save flag of 0 like the OpenGL ones, but
// private to this file.
ConsoleVariableString d3d9_render_desc("d3d9_render_desc", "Direct3D9 render description", 0, "");
ConsoleVariableString d3d9_render_driver("d3d9_render_driver", "Direct3D9 render driver", 0, "");
ConsoleVariableString d3d11_render_desc("d3d11_render_desc", "Direct3D11 render description", 0,
                                        "");
ConsoleVariableString al_sound_vendor("al_sound_vendor", "openal sound vendor", 0, "");
ConsoleVariableString al_sound_renderer("al_sound_renderer", "openal sound renderer", 0, "");
ConsoleVariableString al_sound_version("al_sound_version", "openal sound version", 0, "");
// OpenAL answers this query for the current context, so one has to exist before there is a list to
// report.
ConsoleVariableString al_sound_extensions("al_sound_extensions", "openal sound extensions", 0, "");
// Separate from the list above: these extensions belong to the ALC interface, which manages
// devices and contexts, and are asked for with alcGetString.
ConsoleVariableString alc_sound_extensions("alc_sound_extensions",
                                           "openal context sound extensions", 0, "");
ConsoleVariableString xa2_sound_device("xa2_sound_device", "xaudio2 sound device", 0, "");

} // namespace
