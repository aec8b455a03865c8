#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Sizes a window by its designed outer size, frame and caption bar included, within the screen's
// free area. The frame is known only once the window is shown, so the window is sized again then:
// to the design size less its frame where the design fits the screen, otherwise to the largest size
// that fits, and placed so that its frame is on the screen. A fixed window smaller than its design
// shows its controls, at their designed places, in a scrolled area; a resizable one is laid out by
// its own rule at the size it gets. The layout rules read the outer size back with of().
class OuterSize : public QObject {
    Q_OBJECT
public:
    enum class Sizing { Resizable, Fixed };

    // Call before the window is first shown. A fixed window keeps the outer size; a resizable one
    // starts with it. Called again before the showing, the later size holds.
    static void apply(QWidget *window, const QSize &outer, Sizing sizing);

    // The window's size with its frame and caption bar; before the first showing, its inner size.
    static QSize of(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OuterSize(QWidget *window, const QSize &outer, Sizing sizing);
    void resizeInner(const QSize &inner);
    void fitOnScreen();
    // Moves the window's controls into a scrolled area of the window's inner size, on a panel of
    // the designed inner size.
    void scrollControls(const QSize &designInner, const QSize &inner);

    QWidget *m_window;
    QSize m_outer;
    Sizing m_sizing;
};
