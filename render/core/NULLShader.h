/* NULLShader: the shader of the null back end. Its vertex and fragment stages load and it
 * compiles, whatever the files; the other stages are refused as in the base. It has no
 * parameters: every lookup gives -1, so the by-name setters report the missing parameter and
 * the by-index ones have nothing to set.
 */

#pragma once

#include "render/resources/Shader.h"

class NULLShader : public Shader {
public:
    NULLShader() = default;
    NULLShader(const char *, const char *) {}
    NULLShader(const char *, const char *, const char *) {}

    int loadVertex(const char *, const char *) override { return 1; }
    int loadFragment(const char *, const char *) override { return 1; }
    int compile() override { return 1; }
    void clear() override {}
    void destroy() override {}

    int findParameter(const char *, int) override { return -1; }
    int findParameter(const char *) override { return -1; }
    int getParameter(int) override { return -1; }

    using Shader::setParameter;
    using Shader::setParameterBool;
    using Shader::setParameterFloat;
    using Shader::setParameterFloatArray;
    using Shader::setParameterInt;
    void setParameterBool(int, int) override {}
    void setParameterInt(int, const int *, int) override {}
    void setParameterFloat(int, const float *, int) override {}
    void setParameterFloatArray(int, const float *, int, int) override {}
    void setParameter(int, const void *, int) override {}
};
