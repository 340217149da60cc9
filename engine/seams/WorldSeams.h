/* The stand-in of the editor's baking tools (editor/Editor.h: light-map and light-probe baking),
 * until they are built.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "editor/Editor.h"

