#include "shared/addr32.h"
