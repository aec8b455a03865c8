#include "LookupListEditor.h"
