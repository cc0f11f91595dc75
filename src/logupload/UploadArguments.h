#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tav {

// The five arguments the desk passes: upload address, first and last log day, owner number and
// the request id of the server's command.
struct TUploadArguments {
    QString Url;
    QString FirstDayText; // kept as given: they name the archive
    QString LastDayText;
    int FirstDay = 0;
    int LastDay = 0;
    QString OwnerNumber;
    QString RequestId;

    // "<first>-<last>.zip" from the texts as given.
    QString ArchiveName() const;
};

// A positive decimal number written with digits only (leading zeros allowed), or 0.
int PositiveDayNumber(const QString& text);

// Nothing unless there are exactly five arguments (program name excluded) and both day texts are
// positive numbers. Only digits reach the archive name, so it cannot leave the temporary folder.
std::optional<TUploadArguments> ParseUploadArguments(const QStringList& arguments);

} // namespace tav
