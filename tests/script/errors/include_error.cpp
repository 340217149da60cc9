// A compile error inside an included file names that file and its line.
int before = 1;
#include <include/broken.h>
int main() { return helper(); }
