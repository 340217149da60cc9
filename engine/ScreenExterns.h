/* The script functions of the engine's screens: the libraries engine.console (23 functions),
 * engine.splash (13) and engine.profiler (6), in their registration order, over the engine's
 * Console, Splash and Profiler; the console's last two, addCommand and removeCommand, act on
 * the GUI module that registers them, whose scripts' commands they are.
 *
 * Rules of use: the engine hands the registration to the GUI script module of each engine
 * interpreter, which runs it first of its own; the engine has made its console, splash,
 * profiler and render by then, and the bindings hold those objects as they were.
 */

#pragma once

class GuiInterpreter;

void addScreenExterns(GuiInterpreter *module);
