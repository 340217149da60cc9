// printf for scripts, and the formatter behind it.

#include "script/PrintfFunction.h"

#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include <cstdio>
#include <cstring>

namespace {

class PrintfFunction : public ExternFunctionBase {
public:
    ExternFunctionBase *clone() const override { return new PrintfFunction(); }
    int get_num_args() const override { return 1; }
    const String &get_args() const override { return args.get(); }
    StringStack<256> get_declaration(const char *name) const override {
        static const char *const arguments[] = {"string"};
        return externDeclaration("", "int", name, arguments, 1);
    }
    void run(ValueStack &stack) override {
        Variable format;
        format.swap(stack.pop());
        String text;
        formatScriptText(text, format.getStringSafe(), stack);
        std::fputs(text.get(), stdout);
        stack.push().setInt(0);
    }

private:
    ExternArgumentText args{",..."};
};

Variable &takeValue(FixedStack<Variable> &stack, const char *format) {
    if (stack.getDepth() == 0) {
        script_error("InterpreterFormatFunction(): bad arguments for \"%s\" string\n", format);
    }
    return stack.pop();
}

// One conversion: spec holds '%', the flags and the letter.
void formatValue(String &result, String &spec, bool wide, const char *format,
                 FixedStack<Variable> &stack) {
    char letter = spec[spec.size() - 1];
    if (std::strchr("cdiouxX", letter) != nullptr) {
        Variable &value = takeValue(stack, format);
        result += wide ? String::format(spec.get(), value.getLongSafe())
                       : String::format(spec.get(), value.getIntSafe());
    } else if (std::strchr("fgGeE", letter) != nullptr) {
        Variable &value = takeValue(stack, format);
        String plain;
        for (int i = 0; i < spec.size(); i++) {
            if (spec[i] != 'l' && spec[i] != 'L') {
                plain += spec[i];
            }
        }
        result += String::format(plain.get(), value.getDoubleSafe());
    } else if (letter == 's') {
        const char *text = takeValue(stack, format).getStringSafe();
        result += text != nullptr ? text : "";
    } else if (letter == '%') {
        result += '%';
    } else {
        script_error("InterpreterFormatFunction(): unknown format \"%s\" in \"%s\" string\n",
                     spec.get(), format);
    }
}

} // namespace

void formatScriptText(String &result, const char *format, FixedStack<Variable> &stack) {
    result.clear();
    if (format == nullptr) {
        return;
    }
    for (const char *s = format; *s != '\0'; s++) {
        if (*s != '%') {
            result += *s;
            continue;
        }
        String spec("%");
        bool wide = false;
        for (s++; *s != '\0' && std::strchr("0123456789.-+#lL ", *s) != nullptr; s++) {
            wide |= *s == 'l' || *s == 'L';
            spec += *s;
        }
        if (*s == '\0') {
            script_error("InterpreterFormatFunction(): bad format \"%s\" in \"%s\" string\n",
                         spec.get(), format);
        }
        spec += *s;
        formatValue(result, spec, wide, format, stack);
    }
}

void addPrintfFunction(Interpreter &interpreter) {
    interpreter.addExternFunction("printf", new PrintfFunction);
}
