/*
 * Resolves a rich-text face name through the served Gui, or gives null without one.
 */
#include "gui/GuiFontManager.h"

#include "gui/Gui.h"

Font *GuiFontManager::getFont(const char *name) {
    return gui ? gui->loadFont(name) : nullptr;
}
