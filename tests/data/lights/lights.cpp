// The script of the light table's scene: the test places the lights from C++, so it has
// nothing to do, and the functions it leaves out count as successes.
