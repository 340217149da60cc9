/* FlashObjectMouse lives beside FlashObjectKey: both are a context's input objects with
 * listener lists.
 */

#pragma once

#include "flash/FlashObjectKey.h"
