/* The stand-in of the editor's indirect light maps (editor/Editor.h), until they are built.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "editor/Editor.h"

