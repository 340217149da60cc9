// The script of the sky test's scene: the test sets the camera from C++, so it has nothing to
// do, and the functions it leaves out count as successes.
