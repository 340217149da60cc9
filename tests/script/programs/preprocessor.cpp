// The preprocessor before the compiler: includes, macros, conditionals, __VERSION__.
#include <include/square.h>
#define LIMIT 4
#ifdef LIMIT
int limit = LIMIT;
#else
int limit = 0;
#endif

int main() {
    printf("%d %d %d %s\n", SQUARE(3), cube(2), limit, __VERSION__);
    return __LINE__;
}
