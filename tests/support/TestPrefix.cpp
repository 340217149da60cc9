// The object that carries the test programs' shared precompiled prefix; it defines nothing.
