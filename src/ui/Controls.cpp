#include "Controls.h"

namespace Controls {

QFont pixelFont(int pixels, const QStringList &families)
{
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(pixels);
    return font;
}

QLabel *fieldLabel(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *label = place(new QLabel(caption, parent), name, geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace Controls
