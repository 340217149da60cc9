/* GameClasses: the path-finding classes of the game module (GameExterns.h), in their order:
 * Navigation and Obstacle on Node, NavigationSector and NavigationMesh on Navigation, the three
 * obstacle kinds on Obstacle, and PathRoute.
 */

#pragma once

class Interpreter;

void addPathClasses(Interpreter *interpreter);
