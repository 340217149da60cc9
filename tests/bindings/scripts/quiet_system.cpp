// A system script that does nothing of its own, beside a world script whose log is the case.

int init() { return 1; }

int update() { return 1; }

int shutdown() { return 1; }
