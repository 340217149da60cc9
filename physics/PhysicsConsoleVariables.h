/* The physics console variables, all saved in the configuration:
 * - physics_threaded (0 to 2, default 2): 0 steps physics on the main thread during the frame's
 *   render; 1 runs the update as one background job between the frame's update and its swap
 *   (with at least two processors); 2 also spreads each step over the workers (with more than
 *   two processors).
 * - physics_show_shapes, physics_show_contacts, physics_show_joints (0 or 1, default 0): the
 *   debug drawing of the island bodies' shapes, contacts and joints.
 *
 * Rules of use: main thread, like the console that changes them; the update reads
 * physics_threaded on its thread while the main thread waits for it.
 */

#pragma once

int getPhysicsThreaded();
int isPhysicsShowShapes();
int isPhysicsShowContacts();
int isPhysicsShowJoints();
