/* The stand-in of the editor's baking tools (editor/Editor.h: indirect light maps and light
 * probes), until they are built.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "editor/Editor.h"

