/* XA2Wrapper: opens the XAudio2 back end's two libraries at run time, the engine library
 * (FAudio: the engine object, voices and buffers) and the positioning library (F3DAudio), so
 * that the engine library links no audio library and runs (with another sound back end) where
 * none is installed. Both names default to "libFAudio.so.0", which holds both.
 *
 * init opens both libraries and resolves the entries of XA2Functions.h by their names. A
 * missing library fails; each missing function is warned about, and then init fails too, since
 * the back end calls its entries without testing them: the table is left empty and the library
 * counts as not loaded. The libraries stay mapped for the life of the process (FAudio's audio
 * thread and SDL's exit handlers live in them): shutdown only forgets them, and a later init
 * opens them again.
 *
 * Rules of use: main thread only. The engine's start-up asks it whether XAudio2 can be bound
 * before it chooses the back end as a fallback; the XAudio2 manager's destructor shuts it down.
 */

#pragma once

class XA2Wrapper {
public:
    XA2Wrapper() = delete;

    // 1 when both libraries are open and every entry resolved, else 0 with the reasons logged.
    static int init();
    // Always 1.
    static int shutdown();
    // Whether the engine library is loaded.
    static int isInitialized();

    // The library files that init opens; the names must outlive the next init.
    static void setEngineLibraryName(const char *name);
    static const char *getEngineLibraryName();
    static void setX3DAudioLibraryName(const char *name);
    static const char *getX3DAudioLibraryName();
};
