/*
 * Answers password requests with a null text and shows nothing.
 */
#include "Prompts.h"

Prompts::~Prompts() = default;

QString Prompts::password(const QString &, const QString &)
{
    return QString();
}
