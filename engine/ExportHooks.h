/* ExportHooks: where the engine's start-up and shutdown call into the exported interface.
 *
 * The exported interface (api/) stands above the engine, so the engine reaches it only through
 * these two functions, which api/ installs when the engine library loads. A program built from
 * the engine's objects without api/ leaves them null, and the engine skips them.
 *
 * Rules of use:
 * - start runs first in Engine::init; stop near the end of Engine::shutdown, after the engine
 *   threads have ended and before the engine's global pointer is cleared.
 * - Installed at static initialisation, before any engine starts; main thread only.
 */

#pragma once

struct ExportHooks {
    void (*start)();
    void (*stop)();
};

extern ExportHooks export_hooks;
