/* ALWrapper: opens the system's OpenAL at run time, so that the engine library links no audio
 * library and runs (with another sound back end) where none is installed.
 *
 * init opens the library that the library name setting names ("libopenal.so.1") and resolves
 * the 93 ALC and AL entries (ALFunctions.h) by their names. A missing library fails; each
 * missing function is warned about, and then init fails too, since the back end calls its
 * entries without testing them: the table is left empty and the library counts as not loaded.
 * The library stays mapped for the life of the process: shutdown only forgets it, and a later
 * init opens it again.
 *
 * Rules of use: main thread only. The engine's start-up asks it whether OpenAL can be bound
 * before it chooses the back end; the OpenAL manager's destructor shuts it down.
 */

#pragma once

class ALWrapper {
public:
    ALWrapper() = delete;

    // 1 when the library is open and every entry resolved, else 0 with the reasons logged.
    static int init();
    // Always 1.
    static int shutdown();
    static int isInitialized();

    // The library file that init opens; the name must outlive the next init.
    static void setLibraryName(const char *name);
    static const char *getLibraryName();
};
