#pragma once

#include <QString>

// The figures of one row of a report for one period: the records (邀约人数), those whose applicant
// arrived (到岗人数) and those followed up for hiring (录用跟踪人数); a flag counts only when it is
// exactly 是.
struct ReportFigures {
    int records = 0;
    int arrived = 0;
    int followedUp = 0;

    void add(const ReportFigures &other)
    {
        records += other.records;
        arrived += other.arrived;
        followedUp += other.followedUp;
    }
    // Whole per cent of the records, as the status bar's summary gives them; 0 of no records.
    int arrivedRate() const;
    int followedUpRate() const;
    // "45%".
    static QString rateText(int rate);
};
