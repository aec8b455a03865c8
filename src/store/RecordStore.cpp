/*
 * Gives the abstract store's virtual destructor its one out-of-line definition.
 */
#include "RecordStore.h"

RecordStore::~RecordStore() = default;
