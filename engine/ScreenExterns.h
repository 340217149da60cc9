/* The script functions of the engine's screens: the libraries engine.splash (13 functions) and
 * engine.profiler (6), in their registration order, over the engine's Splash and Profiler.
 *
 * Rules of use: registered into each engine interpreter by the GUI's binding module, after the
 * engine made its splash, profiler and render; the bindings hold those objects as they were.
 */

#pragma once

class Interpreter;

void addScreenExterns(Interpreter *interpreter);
