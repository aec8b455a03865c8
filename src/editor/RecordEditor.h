#pragma once

#include "EditorSession.h"
#include "Record.h"

#include <QDialog>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The window in which a record is added or changed.
class RecordEditor : public QDialog {
    Q_OBJECT
public:
    // Builds the window and fills it: Modify changes the record (the row as the list showed it,
    // the date in the list's form); New adds one that starts with the record's names, and nothing
    // else of it.
    RecordEditor(EditorSession &session, EditorMode mode, const Record &record, QWidget *parent = nullptr);

    // Toolbar button 0: a new record, starting with the names of the row last opened.
    static void openForNew(EditorSession &session, const Record &lastOpened, QWidget *parent);
    // Toolbar button 1 and a double-click on the list: the list's current row, or a new record when
    // there is none. Answers the row opened (an empty record for none), which a later add starts from.
    static Record openForCurrentRow(EditorSession &session, int currentRow, QWidget *parent);

    // The combo box fed by a lookup list ("主体", "邀约者", "面试人"); null for another name.
    QComboBox *lookupCombo(const QString &listName) const;

    // "保存": validates, stores, reports, reloads the list and closes.
    void save();

private:
    void buildControls();
    void fill();
    void applyRights();
    void showStamp();
    void showWeekday();
    void openLookupListEditor(const QString &listName);
    bool storeRecord(const QString &applicant, const QString &telephone, qint64 &storedId);

    EditorSession &m_session;
    const EditorMode m_mode;
    const Record m_record;
    std::array<QWidget *, RecordFields::Count> m_boxes {}; // each field's box, by RecordFields::Field
    int m_formHeight = 0; // the window's height without the stamp
    QDateEdit *m_date = nullptr;
    QLabel *m_weekday = nullptr;
    QComboBox *m_entity = nullptr;
    QComboBox *m_inviter = nullptr;
    QLineEdit *m_applicant = nullptr;
    QLineEdit *m_telephone = nullptr;
    QComboBox *m_interviewer = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QCheckBox *m_arrived = nullptr;
    QCheckBox *m_followedUp = nullptr;
    QPushButton *m_save = nullptr;
    QAction *m_saveKey = nullptr; // Ctrl+S
    std::array<QToolButton *, 3> m_lookupButtons {}; // 主体, 邀约者, 面试人: each opens its list's editor
};
