#include "support/cp932.h"
