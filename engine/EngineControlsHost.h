/* EngineControlsHost: the application controls' view of the engine, over its console.
 *
 * It tells the controls whether the console is open and which key opens it (the console
 * variable console_key); without a console the answers are those of an engine without one.
 *
 * Rules of use: the engine installs one (ControlsHost::set) before it creates the application
 * controls and removes it after they are gone.
 */

#pragma once

#include "players/ControlsHost.h"

class EngineControlsHost : public ControlsHost {
public:
    int getConsoleActivity() const override;
    int getConsoleKey() const override;
};
