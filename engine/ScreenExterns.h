/* The script functions of the engine's screens: the libraries engine.splash (13 functions) and
 * engine.profiler (6), in their registration order, over the engine's Splash and Profiler.
 *
 * Rules of use: the engine hands the registration to the GUI script module of each engine
 * interpreter, which runs it first of its own; the engine has made its splash, profiler and
 * render by then, and the bindings hold those objects as they were.
 */

#pragma once

class GuiInterpreter;

void addScreenExterns(GuiInterpreter *module);
