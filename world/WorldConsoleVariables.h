/* The world's console variables that code outside the world library reads.
 *
 * Rules of use: main thread only, like the console that changes them.
 */

#pragma once

// world_threaded: 1 when the per-frame node update may run on the CPU workers.
int isWorldThreaded();
