/* Velorin::Config: the engine's configuration store, saved to its configuration file.
 *
 * The singleton from get forwards each call to the running engine's configuration, with the
 * item's name first. A get of a missing item, or of one of another type, logs the engine's error
 * ("Config::getInt(): can't find \"name\" int item in config") and answers 0, 0.0 or "".
 *
 * Rules of use:
 * - Valid between Velorin::Engine::init and Velorin::Engine::shutdown; the library deletes the
 *   object at shutdown, and get afterwards makes a new one. Never delete it.
 * - The text from getString lives until the item changes.
 * - Main thread only.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Config {
public:
    static Config *get();

    virtual ~Config();

    virtual int isExist(const char *name) = 0;
    virtual void remove(const char *name) = 0;
    virtual void setBool(const char *name, int value) = 0;
    virtual int getBool(const char *name) = 0;
    virtual void setInt(const char *name, int value) = 0;
    virtual int getInt(const char *name) = 0;
    virtual void setFloat(const char *name, float value) = 0;
    virtual float getFloat(const char *name) = 0;
    virtual void setString(const char *name, const char *value) = 0;
    virtual const char *getString(const char *name) = 0;

protected:
    Config() = default;
};

} // namespace Velorin
