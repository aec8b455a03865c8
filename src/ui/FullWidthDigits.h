#pragma once

#include <QObject>

class QWidget;

// Lets a box that takes digits take the full-width digits (０ … ９) a Chinese input method types,
// as the same digits; without it a date box drops them silently.
class FullWidthDigits : public QObject {
    Q_OBJECT
public:
    // Watches the box's keys and input-method text for as long as the box lives.
    static void install(QWidget *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
