// An editor script with none of its functions: each counts as a success.

int unused = 1;
