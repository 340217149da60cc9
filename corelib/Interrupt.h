/* Interrupt: Ctrl+C (SIGINT) and SIGTERM as a request to stop rather than an abrupt end.
 *
 * While the signals are caught, the first one only raises a flag that the main loop polls, so
 * a run can end after its frame through its whole shutdown. A second one ends the process at
 * once, as the signal's default action does, for a shutdown that does not finish. Releasing
 * puts back the handlers that were in place before.
 *
 * Rules of use:
 * - catchSignals and releaseSignals on the main thread, in pairs, not nested; catchSignals
 *   clears the flag. isRequested may be read anywhere.
 * - A signal that the process was started to ignore (a background job's SIGINT) stays ignored.
 */

#pragma once

class Interrupt {
public:
    static void catchSignals();
    static void releaseSignals();
    static int isRequested();
};
