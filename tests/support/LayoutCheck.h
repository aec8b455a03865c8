#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QRect>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QWidget>

// What a person sees wrong in a window's layout: a control cut off by the edge of the window or of
// the panel it sits on, or two controls on the same panel drawn over each other. Hidden controls,
// separate windows (menus, drop-down lists) and the parts that Qt builds inside one control (a
// table's scroll bars, a date box's edit line) are left out. A control named in reachesPastEdges is
// designed to run past the window's edge; it is still kept apart from its neighbours.
//
// Each problem is one line naming the controls and their rectangles in window coordinates;
// VERIFY_LAYOUT fails the test with all of them. Call it on a shown window: the main window's panels
// get their places when it is laid out.
namespace LayoutCheck {

// Where a control draws in its parent: a label without a frame or picture is see-through but for
// its text, so it takes the room of its text as it is aligned, and none while it holds no text;
// every other control takes its whole rectangle.
inline QRect occupied(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (!label || label->frameShape() != QFrame::NoFrame || !label->pixmap().isNull())
        return widget->geometry();
    if (label->text().isEmpty())
        return QRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect text = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
    return text.translated(label->pos());
}

inline QString describe(const QWidget *widget, const QWidget *window)
{
    const QRect r = occupied(widget).translated(widget->parentWidget()->mapTo(window, QPoint(0, 0)));
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName();
    return QStringLiteral("%1 (%2,%3 %4x%5)").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Panels whose own children are the window's controls; any other widget is one control as a whole.
inline bool isPanel(const QWidget *widget)
{
    return widget->metaObject() == &QWidget::staticMetaObject || qobject_cast<const QStatusBar *>(widget)
        || qobject_cast<const QToolBar *>(widget);
}

inline void checkChildren(
    const QWidget *parent, const QWidget *window, const QStringList &reachesPastEdges, QStringList &problems)
{
    QList<const QWidget *> shown;
    for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !child->isHidden() && !child->size().isEmpty())
            shown << child;
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QWidget *control = shown.at(i);
        if (!reachesPastEdges.contains(control->objectName()) && !occupied(control).isEmpty()
            && !parent->rect().contains(occupied(control))) {
            problems << (parent == window ? QStringLiteral("past the window's edge: ")
                                          : QStringLiteral("past the edge of %1: ").arg(describe(parent, window)))
                    + describe(control, window);
        }
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (occupied(control).intersects(occupied(shown.at(j))))
                problems << QStringLiteral("overlap: %1 and %2")
                                .arg(describe(control, window), describe(shown.at(j), window));
        }
        if (isPanel(control))
            checkChildren(control, window, reachesPastEdges, problems);
    }
}

inline QStringList problems(const QWidget *window, const QStringList &reachesPastEdges = {})
{
    QStringList found;
    checkChildren(window, window, reachesPastEdges, found);
    return found;
}

}

// Fails the calling test with every problem LayoutCheck::problems finds in the window.
#define VERIFY_LAYOUT(...)                                                                                             \
    do {                                                                                                               \
        const QStringList layoutProblems = LayoutCheck::problems(__VA_ARGS__);                                         \
        QVERIFY2(layoutProblems.isEmpty(), qPrintable(layoutProblems.join(QLatin1Char('\n'))));                        \
    } while (false)
