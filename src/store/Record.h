#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One recruitment record: an interview appointment and what became of it. Texts are as stored; a
// record this program writes holds its date in the list's form (2015-03-07), its flags as "是" or
// "否" and the remark's line breaks as CR LF.
struct Record {
    qint64 id = 0;
    // The server's count of the record's saves when it was read, which a save must still find; 0
    // where the store keeps none.
    qint64 version = 0;
    QString date;
    QString entity; // 主体, the hiring entity
    QString inviter; // 邀约者
    QString applicant; // 应聘者; with the telephone, what an import matches records by
    QString telephone;
    QString interviewer; // 面试人
    QString arrived; // 是否到岗: only "是" counts as yes
    QString remark;
    QString followedUp; // 录用跟踪: only "是" counts as yes

    static QString yes() { return QStringLiteral("是"); }
    static QString no() { return QStringLiteral("否"); }
    static bool isYes(const QString &flag) { return flag == yes(); }
};

// The fields of a record, each with its stored column, its caption in the list and its place in
// an export line. The stored columns are short pinyin initials of the captions.
namespace RecordFields {

enum Field { Date, Entity, Inviter, Applicant, Telephone, Interviewer, Arrived, Remark, FollowedUp };
constexpr int Count = 9;

// "addtime", "zt", "yys", "yps", "tel", "msr", "yndg", "bs", "yngs".
const char *column(Field field);
// Every statement that names all the stored columns takes them from here, in the fields' order:
// "addtime,zt,yys,yps,tel,msr,yndg,bs,yngs", each column after prefix ("i." gives "i.addtime,…").
QByteArray columnList(const char *prefix = "");
// "insert into main_qzpt_com (addtime,…,yngs) values(?,…,?)" with ? for SQLite or $1 … $9 for
// the server (placeholder '?' or '$').
QByteArray insertStatement(char placeholder);
// "addtime=?,zt=?,…,yngs=?", or with $1 … $9.
QByteArray assignments(char placeholder);
// 日期, 主体, 邀约者, 应聘者, 电话号码, 面试人, 是否到岗, 备注（未到岗原因）, 录用跟踪.
QString caption(Field field);
// The field's place among the eleven fields of an export line, counted from 0 (month, date,
// weekday, then the texts in the order above).
int exportColumn(Field field);

QString &value(Record &record, Field field);
const QString &value(const Record &record, Field field);

} // namespace RecordFields
