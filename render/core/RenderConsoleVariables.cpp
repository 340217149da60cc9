/* The render settings whose readers are not part of the render core yet: the frame passes, the
 * light passes and the post effects (use, force, skip and show switches), the frame-texture and
 * occluder views of the render object, and the render manager's shader switches. They exist
 * from the start so that the console, the configuration file and scripts know them; each moves
 * beside the code that reads it when that code lands. The frame driver reads the switches of its
 * passes here through RenderConsoleVariables.h.
 */

#include "render/core/RenderConsoleVariables.h"

// Defines global console variables as plain objects, each built from its console name, a help text
// and a starting value; nothing here reads them or acts on them. Code elsewhere takes a value
// through the pointer that get() returns and can change it with set(), the way an HDR image render
// switches render_skip_post_materials on and then puts the old value back. No definition refers to
// another, so their order is free. They are built during static initialization, whose order
// against the globals of other source files the language does not fix, so the constructor of a
// global elsewhere must not read them.
ConsoleVariableBool render_use_queries("render_use_queries",
                                       "use occlusion queries\n"
                                       "0 is not to use occlusion queries\n"
                                       "1 is to use occlusion queries\n",
                                       1, 1);
// Starts at 1, so scissoring is on unless turned off. The shared header has no extern for this
// one: a reader in another source file needs a declaration of exactly this type, or the header has
// to gain one.
ConsoleVariableBool render_use_scissors("render_use_scissors",
                                        "use scissor test for lights\n"
                                        "0 is not to use scissor test for lights\n"
                                        "1 is to use scissor test for lights\n",
                                        1, 1);
// Starts at 0, unlike the two use switches above, so the d32f format has to be asked for.
ConsoleVariableBool render_use_d32f("render_use_d32f",
                                    "use d32f texture format toggle\n"
                                    "0 is not to use d32f texture format\n"
                                    "1 is to use d32f texture format\n",
                                    1, 0);
// Works in one direction only: 1 takes shadows away, while 0 leaves the decision to the other
// settings and does not force shadows on.
ConsoleVariableBool render_force_no_shadows("render_force_no_shadows",
                                            "force disabling of shadows\n"
                                            "0 is default shadows\n"
                                            "1 is to force disabling of shadows\n",
                                            1, 0);
// The skip switches have the opposite sense to the use switches: 0, the starting value, keeps the
// pass and 1 drops it. A reader that wants to know whether to run the pass must therefore negate
// the value.
ConsoleVariableBool render_skip_reflection("render_skip_reflection",
                                           "skip reflection pass\n"
                                           "0 is to render reflection pass\n"
                                           "1 is to skip reflection pass\n",
                                           1, 0);
// Separate from the two transparent switches further down: setting this one changes neither of
// them. It is also the one skip switch here that the shared header does not declare.
ConsoleVariableBool render_skip_translucent("render_skip_translucent",
                                            "skip translucent pass\n"
                                            "0 is to render translucent pass\n"
                                            "1 is to skip translucent pass\n",
                                            1, 0);
ConsoleVariableBool render_skip_light_prob("render_skip_light_prob",
                                           "skip light prob environment pass\n"
                                           "0 is to render light prob environment pass\n"
                                           "1 is to skip light prob environment pass\n",
                                           1, 0);
// Concerns the occlusion pass, not the occlusion queries, which have their own switches in
// render_use_queries and render_show_queries.
ConsoleVariableBool render_skip_occlusion("render_skip_occlusion",
                                          "skip occlusion pass\n"
                                          "0 is to render occlusion pass\n"
                                          "1 is to skip occlusion pass\n",
                                          1, 0);
ConsoleVariableBool render_skip_auxiliary("render_skip_auxiliary",
                                          "skip auxiliary pass\n"
                                          "0 is to render auxiliary pass\n"
                                          "1 is to skip auxiliary pass\n",
                                          1, 0);
ConsoleVariableBool render_skip_refraction("render_skip_refraction",
                                           "skip refraction pass\n"
                                           "0 is to render refraction pass\n"
                                           "1 is to skip refraction pass\n",
                                           1, 0);
// The name is given twice, as the C++ object and as the string the console knows. The compiler
// does not compare the two, so a rename must change both, together with the extern in the header.
ConsoleVariableBool render_skip_motion_blur("render_skip_motion_blur",
                                            "skip motion blur pass\n"
                                            "0 is to render motion blur pass\n"
                                            "1 is to skip motion blur pass\n",
                                            1, 0);
ConsoleVariableBool render_skip_scattering("render_skip_scattering",
                                           "skip light scattering pass\n"
                                           "0 is to render light scattering pass\n"
                                           "1 is to skip light scattering pass\n",
                                           1, 0);
// The doubled word is intended: the pass is called render materials, and the prefix render_skip_
// comes before it. The post materials pass has a switch of its own, defined in RenderFrame.cpp.
ConsoleVariableBool render_skip_render_materials("render_skip_render_materials",
                                                 "skip render materials pass\n"
                                                 "0 is to render render materials pass\n"
                                                 "1 is to skip render materials pass\n",
                                                 1, 0);
// Ambient and light are switched separately for opacity, transparent and decal surfaces, which
// gives six independent values. For example, 1 here with render_skip_opacity_light at 0 drops the
// ambient part and keeps the light part; dropping both takes a 1 in each.
ConsoleVariableBool render_skip_opacity_ambient("render_skip_opacity_ambient",
                                                "skip opacity ambient pass\n"
                                                "0 is to render opacity ambient pass\n"
                                                "1 is to skip opacity ambient pass\n",
                                                1, 0);
ConsoleVariableBool render_skip_opacity_light("render_skip_opacity_light",
                                              "skip opacity light pass\n"
                                              "0 is to render opacity light pass\n"
                                              "1 is to skip opacity light pass\n",
                                              1, 0);
ConsoleVariableBool render_skip_transparent_ambient("render_skip_transparent_ambient",
                                                    "skip transparent ambient pass\n"
                                                    "0 is to render transparent ambient pass\n"
                                                    "1 is to skip transparent ambient pass\n",
                                                    1, 0);
// These objects have external linkage, so a definition moved to another source file must be
// removed here in the same change; two definitions of one name break the link.
ConsoleVariableBool render_skip_transparent_light("render_skip_transparent_light",
                                                  "skip transparent light pass\n"
                                                  "0 is to render transparent light pass\n"
                                                  "1 is to skip transparent light pass\n",
                                                  1, 0);
ConsoleVariableBool render_skip_decal_ambient("render_skip_decal_ambient",
                                              "skip decal ambient pass\n"
                                              "0 is to render decal ambient pass\n"
                                              "1 is to skip decal ambient pass\n",
                                              1, 0);
ConsoleVariableBool render_skip_decal_light("render_skip_decal_light",
                                            "skip decal light pass\n"
                                            "0 is to render decal light pass\n"
                                            "1 is to skip decal light pass\n",
                                            1, 0);
// Showing and using are separate values: turning this on does not turn on render_use_queries.
ConsoleVariableBool render_show_queries("render_show_queries",
                                        "show occlusion queries\n"
                                        "0 is not to show occlusion queries\n"
                                        "1 is to show occlusion queries\n",
                                        1, 0);
// An int rather than a bool because it holds four modes. The last three arguments are the starting
// value 0 and the range 0 to 3, so a further mode needs the upper bound raised along with the help
// text. The modes build on each other: 1 draws front faces with the depth test, 2 drops the test,
// 3 adds the back faces. A reader that only tests for non-zero would treat all three alike. The
// extern in the header must keep the type ConsoleVariable<int>.
ConsoleVariable<int> render_show_triangles("render_show_triangles",
                                           "show scene triangles\n"
                                           "0 is not to show triangles\n"
                                           "1 is to show front faces with depth test\n"
                                           "2 is to show front faces without depth test\n"
                                           "3 is to show front and back faces without depth test",
                                           1, 0, 0, 3);
ConsoleVariableBool render_show_decals("render_show_decals",
                                       "show scene decals\n"
                                       "0 is not to show decals\n"
                                       "1 is to show decals\n",
                                       1, 0);
// Independent of render_use_scissors, which decides whether lights use the test at all. Like that
// one, it has no extern in the shared header.
ConsoleVariableBool render_show_scissors("render_show_scissors",
                                         "show scissor rectangles\n"
                                         "0 is not to show scissors\n"
                                         "1 is to show scissors\n",
                                         1, 0);
// Covers all shaders at startup, whereas the next switch covers shader creation when a world
// loads; neither value implies the other. Off at the start, so the check has to be requested.
ConsoleVariableBool render_manager_check_shaders("render_manager_check_shaders",
                                                 "check all shaders at startup\n"
                                                 "0 is not to check shaders\n"
                                                 "1 is to check shaders",
                                                 1, 0);
// Of the two shader switches, this is the one the shared header declares, so code that includes
// the header can read or set it directly.
ConsoleVariableBool render_manager_create_shaders("render_manager_create_shaders",
                                                  "create shaders at world loading\n"
                                                  "0 is not to create shaders\n"
                                                  "1 is to create shaders",
                                                  1, 0);

// Read by the frame driver, which shows mipmap levels in place of opaque diffuse textures.
ConsoleVariableBool render_show_mipmaps("render_show_mipmaps",
                                        "show texture mipmap levels\n"
                                        "0 is not to show texture mipmap levels\n"
                                        "1 is to show texture mipmap levels\n",
                                        1, 0);

// Read by the terrain materials and the frame driver, which draw gray in place of diffuse
// textures while it is on.
ConsoleVariableBool render_show_normals("render_show_normals",
                                        "show texture normals\n"
                                        "0 is not to show texture normals\n"
                                        "1 is to show texture normals\n",
                                        1, 0);
