#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>

class QDateEdit;

// Small helpers for building the windows from their design tables: each control named by its
// design name, at its design position, in fonts given by pixel height.
namespace Controls {

// A font of the given pixel height, in the first of families that is installed (the application's
// font when none is given).
QFont pixelFont(int pixels, const QStringList &families = {});

// Names the control by its design name and puts it at its design position; returns it.
template <typename W> W *place(W *widget, const QString &name, const QRect &geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

template <typename W> W *place(W *widget, const char *name, int left, int top, int width, int height)
{
    return place(widget, QString::fromUtf8(name), QRect(left, top, width, height));
}

// A date box at its design position, 110 by 20, on today's date and set up as every date box of
// the program (DatePicker).
QDateEdit *dateBox(QWidget *parent, const char *name, int left, int top);

// A caption to the left of a field, right-aligned against it.
QLabel *fieldLabel(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry);

} // namespace Controls
