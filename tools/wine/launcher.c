/* velorin_wine: runs a program built on the engine inside a Wine process, where the Direct3D
 * libraries and user32 exist.
 *
 *   velorin_wine.exe PROGRAM.so [ARGUMENTS...]
 *     loads PROGRAM.so (a Linux shared object that links the engine), hands the engine this
 *     process's LoadLibraryA, GetProcAddress and FreeLibrary through velorin_set_win32 (on this,
 *     Wine's main thread), calls the program's velorin_program_main (argc, argv) with PROGRAM.so
 *     as argv[0], and exits with its result.
 *   velorin_wine.exe --keep
 *     holds a hidden window until killed. A process whose sanitizer run time is preloaded can't
 *     start Wine's desktop process; the keeper started before it has started the desktop.
 *
 * tools/wine/run starts it in the run's prefix with its X server.
 */

#include <windows.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef void (*SetWin32Func)(void *load_library, void *get_proc_address, void *free_library);
typedef int (*ProgramMainFunc)(int argc, char **argv);

static int keep(void) {
    HWND window = CreateWindowExA(0, "STATIC", "velorin_wine keeper", WS_POPUP, 0, 0, 1, 1, NULL,
                                  NULL, GetModuleHandleA(NULL), NULL);
    if (window == NULL) {
        fprintf(stderr, "velorin_wine: can't create the keeper's window\n");
        return 1;
    }
    // tools/wine/run waits for this line: from now on the desktop process exists.
    printf("ready\n");
    fflush(stdout);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}

static void *find(void *program, const char *path, const char *name) {
    void *address = dlsym(program, name);
    if (address == NULL)
        fprintf(stderr, "velorin_wine: \"%s\" has no %s\n", path, name);
    return address;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: velorin_wine.exe PROGRAM.so [ARGUMENTS...] | --keep\n");
        return 2;
    }
    if (strcmp(argv[1], "--keep") == 0)
        return keep();
    void *program = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    if (program == NULL) {
        fprintf(stderr, "velorin_wine: %s\n", dlerror());
        return 2;
    }
    SetWin32Func set_win32 = (SetWin32Func)find(program, argv[1], "velorin_set_win32");
    ProgramMainFunc program_main = (ProgramMainFunc)find(program, argv[1], "velorin_program_main");
    if (set_win32 == NULL || program_main == NULL)
        return 2;
    set_win32((void *)LoadLibraryA, (void *)GetProcAddress, (void *)FreeLibrary);
    int status = program_main(argc - 1, argv + 1);
    // The program has finished its work and its report. Wine's own exit would now detach
    // every library (wined3d's contexts, the engine's statics) and give that a second before
    // the server kills the process: on a busy machine a passed run could end killed.
    fflush(NULL);
    _exit(status);
}
