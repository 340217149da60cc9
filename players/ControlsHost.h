/* ControlsHost: what the application controls ask of the engine around them.
 *
 * The players stand below the engine core, so the application controls cannot include the
 * console they must give way to: while it is open, and for the key that opens it, they take no
 * key. The engine implements this interface over its console and installs it before it creates
 * the application controls.
 *
 * The base answers as an engine without a console (never open, no key opens it); it is what
 * ControlsHost::get gives while none is installed, so the controls work in a test without an
 * engine.
 *
 * Rules of use: install with set before the application controls exist and remove it (set
 * null) after they are gone; main thread only.
 */

#pragma once

class ControlsHost {
public:
    ControlsHost() = default;
    virtual ~ControlsHost() = default;
    ControlsHost(const ControlsHost &) = delete;
    ControlsHost &operator=(const ControlsHost &) = delete;

    // Non-zero while the console is open.
    virtual int getConsoleActivity() const { return 0; }
    // The key that opens and closes the console; -1 for none.
    virtual int getConsoleKey() const { return -1; }

    // Null removes the installed host.
    static void set(ControlsHost *host);
    static ControlsHost *get();
};
