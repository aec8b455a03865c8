#pragma once

#include "StoreFault.h"

// The fault behind an SQLite result code (its extended form too).
StoreFault storeFaultOf(int sqliteCode);
