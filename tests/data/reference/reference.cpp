// The script of the reference scene: it has nothing to do, and the functions it leaves out
// count as successes.
