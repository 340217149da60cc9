// Fuzz target: the tokenizer that compilers read preprocessed text with. Each byte of a short
// program chooses the next reader; the readers then walk the text until it ends or one of them
// throws.

#include "corelib/Parser.h"
#include "fuzz/FuzzInput.h"

namespace {

// A block (or with open ';' a statement) passed over uncopied: it consumes what the copying
// reader consumes, and fails when that one fails.
int skipped(const char *s, char open, char close) {
    String copy;
    int read = -1;
    try {
        read = open == ';' ? Parser::readArea(s, copy) : Parser::readBlock(s, copy, open, close);
    } catch (const char *) {
    }
    int skip = -1;
    try {
        skip = open == ';' ? Parser::skipArea(s) : Parser::skipBlock(s, open, close);
    } catch (const char *) {
    }
    FUZZ_CHECK(skip == read);
    return read < 0 ? 0 : read;
}

// Returns the bytes the chosen reader consumed.
int readOne(unsigned char choice, const char *s) {
    String text;
    int value = 0;
    float number = 0.0f;
    int values[4];
    float numbers[4];
    switch (choice % 19) {
    case 0:
        return Parser::skipSpaces(s) + (Parser::getSymbol(s) ? 1 : 0);
    case 1:
        return Parser::readToken(s, text);
    case 2:
        return Parser::readLine(s, text);
    case 3:
        return Parser::readName(s, text);
    case 4:
        return Parser::readString(s, text);
    case 5:
        return Parser::readConstant(s, text);
    case 6:
        return Parser::readInt(s, value);
    case 7:
        return Parser::readFloat(s, number);
    case 8:
        return Parser::readInt(s, values, 4);
    case 9:
        return Parser::readFloat(s, numbers, 4);
    case 10:
        return Parser::readBlock(s, text, '{', '}');
    case 11:
        return Parser::readBlock(s, text, 0, ';');
    case 12:
        return Parser::readArea(s, text);
    case 13:
        return Parser::expectSymbol(s, '(');
    case 14:
        return Parser::expectName(s, "name");
    case 15:
        return Parser::expectToken(s, "==");
    case 16:
        return skipped(s, '(', ')');
    case 17:
        return skipped(s, ';', 0);
    default:
        return Parser::expectString(s, "text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string program = input.text('\n');
    std::string text = input.rest();
    const char *s = text.c_str();
    const char *end = s + strlen(s);
    try {
        for (size_t step = 0; s < end && step < 4 * program.size() + 4; step++) {
            int consumed = readOne(program.empty() ? 0 : program[step % program.size()], s);
            FUZZ_CHECK(consumed >= 0 && consumed <= end - s);
            s += consumed;
        }
    } catch (const char *) {
    }
    return 0;
}
