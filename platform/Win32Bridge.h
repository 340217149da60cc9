/* Win32Bridge: the Windows module functions of the Wine process that the engine runs in, if any.
 *
 * The engine is a Linux library. Under Wine, a small launcher (tools/wine/launcher.c) starts a
 * program built on it and hands over three kernel32 functions through the exported C function
 * velorin_set_win32: LoadLibraryA, GetProcAddress and FreeLibrary; the thread that hands them
 * over becomes the bridge's main thread. Everything the engine reaches of Windows (the Direct3D
 * libraries, user32 for windows, kernel32) comes through them. On plain Linux nobody binds the
 * bridge: load answers null, so the Direct3D loaders report their libraries as unbindable and
 * the engine chooses another back end.
 *
 * Module handles and function addresses are opaque here: a caller casts a function to its
 * Windows type, whose calling convention is Microsoft's (WINAPI, ms_abi on x86-64).
 *
 * Rules of use:
 * - Under Wine a Win32 call from a thread that Wine did not create crashes the process, so
 *   load, find and free refuse every thread but the main one: they log an error and answer
 *   null (0 for free).
 * - Binding again (another velorin_set_win32) forgets the modules that findUser32,
 *   findKernel32 and getModule loaded; callers that keep functions of their own fetch them
 *   again when getGeneration moved on.
 * - user32 and kernel32 are loaded once, at their first use, and stay loaded.
 */

#pragma once

class Win32Bridge {
public:
    using Module = void *;

    Win32Bridge() = delete;

    // What velorin_set_win32 does; the calling thread becomes the main thread. Null functions
    // unbind the bridge.
    static void bind(void *load_library, void *get_proc_address, void *free_library);
    static int isBound();
    // Counts the binds, so that callers know when their fetched functions are stale.
    static int getGeneration();
    // 1 on the thread that bound the bridge (always 0 while unbound).
    static int isMainThread();

    // LoadLibraryA: the library's module, null when it can't be loaded or the bridge is unbound.
    static Module load(const char *name);
    // GetProcAddress: the function's address, null when the module has none.
    static void *find(Module module, const char *name);
    // FreeLibrary: 1 when the module was freed.
    static int free(Module module);

    // A function of user32.dll or kernel32.dll by name, null when there is none.
    static void *findUser32(const char *name);
    static void *findKernel32(const char *name);
    // GetModuleHandleA: the module of a library the process has loaded, without loading it;
    // null when it is not loaded.
    static Module getModule(const char *name);
};

// The launcher's entry into the engine: binds the bridge on the calling thread.
extern "C" __attribute__((visibility("default"))) void velorin_set_win32(void *load_library,
                                                                        void *get_proc_address,
                                                                        void *free_library);
