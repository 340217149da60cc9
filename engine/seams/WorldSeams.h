/* The stand-in of the editor's frame (editor/Editor.h), until it is built.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "editor/Editor.h"

