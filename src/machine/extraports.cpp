/*
 * Splits the variable at colons; an unset one gives no entries.
 */
#include "machine/extraports.h"

#include <QtGlobal>

QStringList extraMachinePorts()
{
    const QString value = qEnvironmentVariable("VANTREL_EXTRA_PORTS");
    return value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}
