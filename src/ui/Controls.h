#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>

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

// A caption to the left of a field, right-aligned against it.
QLabel *fieldLabel(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry);

} // namespace Controls
