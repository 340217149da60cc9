/* GameExterns: what the game script module registers for path finding and properties in an
 * engine interpreter's script interpreter.
 *
 * The module (GameInterpreter, made by every engine interpreter after the render module) first
 * registers the library engine.game, whose rows bind the engine's Game and the obstacle query
 * game_get_intersection below; then addGameExterns registers, in this order, the library
 * engine.properties on the property manager, the eleven PROPERTY_* constants, and the nine
 * classes Property, Navigation, NavigationSector, NavigationMesh, Obstacle, ObstacleBox,
 * ObstacleSphere, ObstacleCapsule and PathRoute. The order is the interface: saved script
 * states and compiled-script caches record it.
 *
 * Navigation and Obstacle take the world module's Node as their base; the kinds take them.
 * NavigationSector, NavigationMesh, the obstacle kinds and PathRoute have script constructors,
 * and the objects scripts make of them are saved with the interpreter's state and made again
 * when it is restored (a restore that fails deletes the object it made before the error).
 * Property objects stay the property manager's: class_append refuses them.
 *
 * Script arrays ("[]" arguments) are read whole before anything changes: an element that names
 * no node of the list's class raises the conversion's error with the route as it was. Float
 * arguments of the path-finding rows must be finite ("PathRoute::setRadius(): argument 1 is not
 * finite"); the engine members check indices themselves.
 *
 * Rules of use: main thread only, while a script of the interpreter calls in; the property
 * manager must exist before the interpreter (its rows keep its address).
 */

#pragma once

#include "math/Vec3.h"

class Interpreter;
class Obstacle;

// engine.properties, the PROPERTY_* constants and the nine classes.
void addGameExterns(Interpreter *interpreter);

// The first obstacle the segment swept by radius meets among those whose mask shares a bit
// with mask (and, in the second form, that the array exclude does not hold): the array ret is
// emptied, then gets the hit point when there is one.
Obstacle *game_get_intersection(const vec3 &p0, const vec3 &p1, float radius, int mask, int ret);
Obstacle *game_get_intersection(const vec3 &p0, const vec3 &p1, float radius, int mask, int exclude,
                                int ret);
