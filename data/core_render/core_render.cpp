// The script of the render passes' room: it has nothing to do, and the functions it leaves
// out count as successes.
