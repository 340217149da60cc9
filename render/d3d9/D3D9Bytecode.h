/* D3D9Bytecode: the check that a shader-model 2 or 3 program is whole before the device parses
 * it. The device takes a program without its size and reads tokens up to the end token, so
 * code from outside (the shader cache file) must end inside its bytes: the version token of
 * the stage, then instructions and comments by their own lengths, ending with the end token
 * exactly at the last word.
 *
 * Rules of use: any thread; the code is not changed. Shader model 1 programs carry no
 * instruction lengths and are refused (nothing of the engine caches them).
 */

#pragma once

#include <cstddef>

class D3D9Bytecode {
public:
    D3D9Bytecode() = delete;

    // 1 when the code is a whole vertex (pixel = 0) or pixel (pixel = 1) program.
    static int check(const void *code, size_t size, int pixel);
};
