/* ScopedVariable: an environment variable set (or unset) for as long as the object lives, for
 * the programs a test starts; what the variable held before comes back at its end.
 *
 * Rules of use: one object per variable at a time; the test's own thread only.
 */

#pragma once

#include <cstdlib>
#include <string>

// Runs with the environment variable set to the value, or unset for an empty one, and puts
// back what it found.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const std::string &value) : name(name) {
        if (const char *found = getenv(name))
            saved = found, had = true;
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name;
    std::string saved;
    bool had = false;
};
