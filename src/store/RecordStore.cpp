#include "RecordStore.h"

RecordStore::~RecordStore() = default;

bool RecordStore::acceptsTexts(const Record &record)
{
    for (int f = 0; f < RecordFields::Count; ++f) {
        if (RecordFields::value(record, RecordFields::Field(f)).contains(QLatin1Char('\'')))
            return false;
    }
    return true;
}
