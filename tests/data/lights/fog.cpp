// The script of the fog test's scene: the test sets the camera from C++, so it has nothing to
// do, and the functions it leaves out count as successes.
