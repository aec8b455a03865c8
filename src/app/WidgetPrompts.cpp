/*
 * Shows the prompts as modal Qt dialogs, each built on the stack and run to its end before the
 * call returns. Callers tell a cancelled dialog by the result: false for a message, an empty
 * string for a file and a null string for a password.
 */
#include "WidgetPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
// A modal dialog comes first, since it blocks the windows beneath it and a prompt must open on top
// of it. With no active window the result is null and the prompt has no parent.
QWidget *frontWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}
}

bool WidgetPrompts::message(const QString &text, const QString &title, Icon icon, Buttons buttons)
{
    QMessageBox box(frontWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    // Escape or closing the box counts as Cancel here. With OK alone, Qt takes the single button
    // as the escape button, so closing the box also returns true.
    if (buttons == Buttons::OkCancel)
        box.setEscapeButton(box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok;
}

QString WidgetPrompts::chooseFile(const FileDialogRequest &request)
{
    QFileDialog dialog(frontWindow(), request.title, request.folder, request.filter);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening insists on an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.selectedFilter.isEmpty())
        dialog.selectNameFilter(request.selectedFilter);
    // A name typed without a suffix takes that of the filter shown, once there is a choice of two.
    if (!request.defaultSuffix.isEmpty() && request.filter.contains(QLatin1String(";;"))) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
            const qsizetype dot = filter.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                dialog.setDefaultSuffix(filter.mid(dot + 1));
        });
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// StoreOpening::open gives up on a null result and tries to connect with anything else, so null
// must be kept for a dialog that was not accepted.
QString WidgetPrompts::password(const QString &text, const QString &title)
{
    QInputDialog dialog(frontWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // An empty password is an answer too, told apart from Cancel.
    const QString typed = dialog.textValue();
    return typed.isNull() ? QStringLiteral("") : typed;
}
