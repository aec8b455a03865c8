#include "OuterSize.h"

#include <QEvent>
#include <QWidget>

void OuterSize::apply(QWidget *window, const QSize &outer, Sizing sizing)
{
    // Owned by the window; it removes itself after the first showing.
    auto *sizer = new OuterSize(window, outer, sizing);
    sizer->resizeInner(outer);
    window->installEventFilter(sizer);
}

QSize OuterSize::of(const QWidget *window)
{
    return window->frameGeometry().size();
}

OuterSize::OuterSize(QWidget *window, const QSize &outer, Sizing sizing)
    : QObject(window)
    , m_window(window)
    , m_outer(outer)
    , m_sizing(sizing)
{
}

void OuterSize::resizeInner(const QSize &inner)
{
    if (m_sizing == Sizing::Fixed)
        m_window->setFixedSize(inner);
    else
        m_window->resize(inner);
}

bool OuterSize::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes once the native window exists, before it appears on screen: the frame
    // is known and the window can still be sized without a visible jump.
    if (watched == m_window && event->type() == QEvent::Show) {
        m_window->removeEventFilter(this);
        resizeInner(m_outer - (m_window->frameGeometry().size() - m_window->geometry().size()));
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
