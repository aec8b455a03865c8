#include "DatePicker.h"

#include "FullWidthDigits.h"

#include <QDateEdit>

namespace DatePicker {

void setUp(QDateEdit *edit)
{
    edit->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    FullWidthDigits::install(edit);
}

} // namespace DatePicker
