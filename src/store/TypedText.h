#pragma once

#include <QString>

// Rules for text the user types into the program's boxes.
namespace TypedText {

// Leading and trailing ASCII spaces removed; other white space (a full-width space typed by a
// Chinese input method, a tab) belongs to the text.
QString trimSpaces(const QString &text);

// Full-width digits (０ … ９, as Chinese input methods type them) as the digits 0 … 9; every other
// character stays as it is.
QString halfWidthDigits(const QString &text);

} // namespace TypedText
