#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QWidget;

// Lets a window's own keys reach the window from a field that would take them as editing keys.
// A text box on Linux claims Ctrl+A, Ctrl+E, Ctrl+F and others for moving its cursor, a date box
// the keys of its text, so that a window key pressed there did nothing; the window's key table
// promises them from every field of the window.
class WindowKeys : public QObject {
    Q_OBJECT
public:
    // Watches field and every box inside it (a date box's text) for as long as field lives.
    static void letThrough(QWidget *field, const QList<QKeySequence> &keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowKeys(QObject *parent, const QList<QKeySequence> &keys);

    QList<QKeySequence> m_keys;
};
