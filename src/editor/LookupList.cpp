#include "LookupList.h"
