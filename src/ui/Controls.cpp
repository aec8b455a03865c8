/*
 * Builds fonts and ready-placed child widgets; both widget builders take name and geometry through
 * place, and a given parent owns the result.
 */
#include "Controls.h"

#include "DatePicker.h"

#include <QDate>
#include <QDateEdit>

namespace Controls {

QFont pixelFont(int pixels, const QStringList &families)
{
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    // Pixels, unlike points, do not vary with the screen's logical DPI, so text keeps fitting the
    // fixed pixel geometry.
    font.setPixelSize(pixels);
    return font;
}

QDateEdit *dateBox(QWidget *parent, const char *name, int left, int top)
{
    auto *edit = place(new QDateEdit(QDate::currentDate(), parent), name, left, top, 110, 20);
    DatePicker::setUp(edit);
    return edit;
}

QLabel *fieldLabel(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *label = place(new QLabel(caption, parent), name, geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace Controls
