// The script of the client's scene: it has nothing to do.
