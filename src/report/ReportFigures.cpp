/*
 * Works out rates as whole per cents of the records and writes them with their sign.
 */
#include "ReportFigures.h"

#include "WholePercent.h"

int ReportFigures::arrivedRate() const
{
    return wholePercent(arrived, records);
}

int ReportFigures::followedUpRate() const
{
    return wholePercent(followedUp, records);
}

QString ReportFigures::rateText(int rate)
{
    return QString::number(rate) + QLatin1Char('%');
}
