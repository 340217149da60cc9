#include "flash/Flash.h"

Flash::Flash(const char *name) : name(name) {}
