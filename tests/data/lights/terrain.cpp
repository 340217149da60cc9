// The script of the terrain test's scene: the test makes the terrain and sets the camera from
// C++, so it has nothing to do, and the functions it leaves out count as successes.
