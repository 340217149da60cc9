// A helper included by preprocessor.cpp.
#define SQUARE(x) ((x) * (x))
int cube(int x) { return SQUARE(x) * x; }
