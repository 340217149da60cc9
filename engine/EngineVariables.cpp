// The console variables of the engine's spine: start-up paths and back ends, fonts, the
// information that start-up fills in (flags 0), the video mode and the frame's display toggles.
// Each moves next to the code that reads it when that code is built.

#include "corelib/ConsoleVariable.h"

namespace {

// Start-up.
ConsoleVariableString data_path("data_path", "path to data directory", 1, "./");
// These objects have internal linkage, so other source files cannot refer to them by their C++
// identifiers. The quoted name is what identifies a variable outside this file, and changing that
// string renames the variable even if the identifier stays the same.
ConsoleVariableString video_app("video_app", "video API", 1, "auto");
ConsoleVariableString sound_app("sound_app", "sound API", 1, "auto");
ConsoleVariableString extern_define("extern_define", "external script defines", 1, "");
ConsoleVariableString extern_plugin("extern_plugin", "external plugin", 1, "");
ConsoleVariableString extern_package("extern_package", "external package", 1, "");
// The value is a script's file name in spite of its .cpp extension, so moving or renaming that
// script means changing this default too.
ConsoleVariableString system_script("system_script", "system script file name", 1,
                                    "core/velorin.cpp");
ConsoleVariableString console_command("console_command", "initial console command", 1, "");
// The default is a directory and ends in a slash, as data_path's does. The font defaults below
// spell out core/gui/ themselves, so a new gui_path does not move them.
ConsoleVariableString gui_path("gui_path", "path to the system gui", 1, "core/gui/");

// Console and profiler fonts.
ConsoleVariableString console_font("console_font", "console font name", 1, "core/gui/console.ttf");
// After the flags come the starting value, the lower bound and the upper bound: here size 16
// within 4 to 32. The other numeric variables follow the same order.
ConsoleVariable<int> console_size("console_size", "console font size", 1, 16, 4, 32);
ConsoleVariableString profiler_font("profiler_font", "profiler font name", 1, "core/gui/font.ttf");
ConsoleVariable<int> profiler_size("profiler_size", "profiler font size", 1, 13, 4, 32);

// Information filled in at start-up.
ConsoleVariableString binary_info("binary_info", "binary information string", 0, "");
// Flags 0 marks this as a result rather than a setting: the string starts empty and start-up
// supplies the text.
ConsoleVariableString system_info("system_info", "system information string", 0, "");
// The upper bound is 1024 * 1024 MBytes, which is 1 TByte. The starting 0 means that no size has
// been filled in yet, not that the machine has no memory.
ConsoleVariable<int> system_memory("system_memory", "system memory size in MBytes", 0, 0, 0,
                                   1048576);
ConsoleVariableString cpu_info("cpu_info", "CPU information string", 0, "");
// The bound has the same number as the one for memory, but the unit here is MHz. A 3.5 GHz
// processor is written as 3500.
ConsoleVariable<int> cpu_frequency("cpu_frequency", "CPU frequency in MHz", 0, 0, 0, 1048576);
// A count of 0 can only be the state before start-up has filled it in, since the code is itself
// running on a processor.
ConsoleVariable<int> cpu_count("cpu_count", "count of CPU's", 0, 0, 0, 1024);
ConsoleVariableString gpu_info("gpu_info", "GPU information string", 0, "");
// The unit is MBytes, as for system_memory, so a card with 8 GBytes reads 8192.
ConsoleVariable<int> gpu_memory("gpu_memory", "GPU memory size in MBytes", 0, 0, 0, 1048576);
ConsoleVariable<int> gpu_count("gpu_count", "count of GPU's", 0, 0, 0, 1024);

// Video mode.
ConsoleVariable<int> video_mode("video_mode",
                                "video mode\n"
                                "-1 is video_width x video_height\n"
                                "0 is 640x360\n"
                                "1 is 960x540\n"
                                "2 is 1024x576\n"
                                "3 is 1280x720\n"
                                "4 is 1366x768\n"
                                "5 is 1600x900\n"
                                "6 is 1920x1080\n"
                                "7 is 2560x1440\n"
                                "8 is 640x400\n"
                                "9 is 960x600\n"
                                "10 is 1024x640\n"
                                "11 is 1280x800\n"
                                "12 is 1440x900\n"
                                "13 is 1680x1050\n"
                                "14 is 1920x1200\n"
                                "15 is 2560x1600\n"
                                "16 is 640x480\n"
                                "17 is 800x600\n"
                                "18 is 1024x768\n"
                                "19 is 1280x960\n"
                                "20 is 1280x1024\n"
                                "21 is 1600x1200\n"
                                "22 is 2048x1536",
                                1, 3, -1, 22);
// The value is a step, not a sample count. From 1 upwards the count is 2 to the power of the
// value, so 3 is 8x and 4 is 16x. Writing 8 to ask for 8x would be outside the range of 0 to 4.
ConsoleVariable<int> video_multisample("video_multisample",
                                       "video multisample mode\n"
                                       "0 is no AA\n"
                                       "1 is 2x AA\n"
                                       "2 is 4x AA\n"
                                       "3 is 8x AA\n"
                                       "4 is 16x AA",
                                       1, 0, 0, 4);
// The boolean type takes no bounds: the arguments after the text are just the flags and the
// starting value, here 0 for a non-renderable window.
ConsoleVariableBool video_renderable("video_renderable",
                                     "video renderable toggle\n"
                                     "0 is non-renderable window\n"
                                     "1 is renderable window",
                                     1, 0);
ConsoleVariableBool video_resizable("video_resizable",
                                    "video resizable toggle\n"
                                    "0 is non-resizable mode\n"
                                    "1 is resizable mode",
                                    1, 0);
// An integer rather than a boolean, because there are two different non-windowed modes. Code that
// tests only for non-zero treats 1 and 2 alike, so compare with the exact value where they differ.
ConsoleVariable<int> video_fullscreen("video_fullscreen",
                                      "video fullscreen toggle\n"
                                      "0 is windowed mode\n"
                                      "1 is fillscreen mode\n"
                                      "2 is fillwindow mode",
                                      1, 0, 0, 2);
// Starts at 0, so frames do not wait for the vertical sync unless it is turned on.
ConsoleVariableBool video_vsync("video_vsync",
                                "vertical sync toggle\n"
                                "0 is not to wait vertical sync\n"
                                "1 is to wait vertical sync",
                                1, 0);
// By the text of video_mode, width and height describe the window when that variable is -1. For a
// 1500x700 window set video_mode to -1, video_width to 1500 and video_height to 700; setting the
// mode alone leaves both sizes at their starting 0.
ConsoleVariable<int> video_width("video_width", "window width", 1, 0, 0, 10000);
ConsoleVariable<int> video_height("video_height", "window height", 1, 0, 0, 10000);
// Starts at its lower bound, 0, and ends at 200, so a 240 Hz rate lies outside the declared range.
ConsoleVariable<int> video_refresh("video_refresh", "video refresh rate", 1, 0, 0, 200);
// A gamma of 1.0 leaves colours unchanged, since raising a value to the power 1 gives the same
// value. The lower bound of 0.5 keeps the setting away from zero, which has no reciprocal.
ConsoleVariable<float> video_gamma("video_gamma", "gamma-correction value", 1, 1.0f, 0.5f, 3.5f);
// The number selects a format by its position in this list, starting with tga at 0. Code that
// turns it into a file extension must keep the same order, and a new format needs the upper bound
// of 3 raised as well.
ConsoleVariable<int> video_extension("video_extension",
                                     "screenshots extension\n"
                                     "0 is tga\n"
                                     "1 is dds\n"
                                     "2 is png\n"
                                     "3 is jpg",
                                     1, 0, 0, 3);

// What the frame shows.
ConsoleVariableBool show_fps("show_fps",
                             "show FPS counter\n"
                             "0 is not to show FPS counter\n"
                             "1 is to show FPS counter",
                             1, 1);
// Starts off, unlike show_fps, which starts on.
ConsoleVariableBool show_messages("show_messages",
                                  "show system messages\n"
                                  "0 is not to show messages\n"
                                  "1 is to show messages",
                                  1, 0);
// Modes 1 and 2 draw the same geometry and differ in the depth test: with 1 the scene can hide it,
// with 2 it shows through whatever stands in front.
ConsoleVariable<int> show_visualizer("show_visualizer",
                                     "show visualizer geometry\n"
                                     "0 is not to show visualizer\n"
                                     "1 is to show visualizer with depth test\n"
                                     "2 is to show visualizer without depth test\n",
                                     1, 0, 0, 2);
// One number selects one profiler, so two cannot be chosen together. Adding another takes a new
// line in the text and an upper bound above 5.
ConsoleVariable<int> show_profiler("show_profiler",
                                   "show profiler\n"
                                   "0 is not to show profiler\n"
                                   "1 is to show generic profiler\n"
                                   "2 is to show render profiler\n"
                                   "3 is to show physics profiler\n"
                                   "4 is to show world profiler\n"
                                   "5 is to show sound and pathfinding profiler\n",
                                   1, 0, 0, 5);

} // namespace
