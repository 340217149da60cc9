// The script of the switch table's scene: the test sets the scene up from C++, so it has
// nothing to do, and the functions it leaves out count as successes.
