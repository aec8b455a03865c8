#pragma once

#include "StoreFault.h"

// The fault behind an SQLite result code (its extended form too): None for one that says the
// statement ran, Rejected for one that names no fault of the file (a constraint, a type, an error
// in the statement).
StoreFault storeFaultOf(int sqliteCode);
