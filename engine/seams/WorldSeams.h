/* The stand-in of the editor's tools (editor/Editor.h: picking, light-map and light-probe
 * baking, mesh loading and export), until they are built.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "editor/Editor.h"

