#include "OuterSize.h"

#include "ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>

void OuterSize::apply(QWidget *window, const QSize &outer, Sizing sizing)
{
    // Owned by the window; it removes itself after the first showing.
    auto *sizer = window->findChild<OuterSize *>(QString(), Qt::FindDirectChildrenOnly);
    if (sizer) {
        sizer->m_outer = outer;
        sizer->m_sizing = sizing;
    } else {
        sizer = new OuterSize(window, outer, sizing);
        window->installEventFilter(sizer);
    }
    sizer->resizeInner(outer);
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

void OuterSize::fitOnScreen()
{
    const QRect frame = m_window->frameGeometry();
    const QSize margins = frame.size() - m_window->geometry().size();
    const QScreen *screen = m_window->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect fitted = ScreenFit::place(m_outer, frame.topLeft(), available);
    QSize inner = fitted.size() - margins;
    if (m_sizing == Sizing::Fixed && fitted.size() != m_outer) {
        // A window cut in height gets room for the scroll bar beside its controls where the screen
        // has it, so that only one scroll bar is needed.
        const int bar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_window);
        if (fitted.height() < m_outer.height() && fitted.width() == m_outer.width())
            inner.setWidth(std::min(inner.width() + bar, available.width() - margins.width()));
        scrollControls(m_outer - margins, inner);
    }
    // A smallest size set for the user's resizing gives way to the screen: a window wholly on the
    // screen with its legend cut is better than one whose bottom the user cannot reach.
    if (m_sizing == Sizing::Resizable)
        m_window->setMinimumSize(m_window->minimumSize().boundedTo(inner));
    resizeInner(inner);
    // A dialog is placed over its parent by Qt, within the screen, once it has its size.
    if (!qobject_cast<QDialog *>(m_window) && fitted.topLeft() != frame.topLeft())
        m_window->move(fitted.topLeft());
}

void OuterSize::scrollControls(const QSize &designInner, const QSize &inner)
{
    if (auto *area
        = m_window->findChild<QScrollArea *>(QStringLiteral("scrolledControls"), Qt::FindDirectChildrenOnly)) {
        area->widget()->setFixedSize(designInner);
        area->setGeometry(QRect(QPoint(0, 0), inner));
        return;
    }
    auto *panel = new QWidget;
    panel->setFixedSize(designInner);
    const QList<QWidget *> controls = m_window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (control->isWindow())
            continue;
        const bool hidden = control->isHidden();
        control->setParent(panel);
        control->setHidden(hidden);
    }
    auto *area = new QScrollArea(m_window);
    area->setObjectName(QStringLiteral("scrolledControls"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(panel);
    area->setGeometry(QRect(QPoint(0, 0), inner));
    area->show();
}

bool OuterSize::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes once the native window exists, before it appears on screen: the frame
    // and the screen are known and the window can still be sized without a visible jump.
    if (watched == m_window && event->type() == QEvent::Show) {
        m_window->removeEventFilter(this);
        fitOnScreen();
        // Where the window manager draws the frame (X11), its size is known only once the window
        // is on the screen: the window is fitted once more then, if the frame reaches past the edge.
        if (QWindow *native = m_window->windowHandle())
            native->installEventFilter(this);
        else
            deleteLater();
    } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose) {
        watched->removeEventFilter(this);
        const QScreen *screen = m_window->screen();
        if (screen && !screen->availableGeometry().contains(m_window->frameGeometry()))
            fitOnScreen();
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
