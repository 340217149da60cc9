// The script of the scenario tests' interior: the tests look at its nodes from C++, so it has
// nothing to do, and the functions it leaves out count as successes.
