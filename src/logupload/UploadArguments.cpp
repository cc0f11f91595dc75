/*
 * Parses the five uploader arguments. The day texts become positive numbers, and the texts are
 * also kept as given for the archive name.
 */
#include "logupload/UploadArguments.h"

namespace tav {

QString TUploadArguments::ArchiveName() const {
    return FirstDayText + QLatin1Char('-') + LastDayText + QStringLiteral(".zip");
}

int PositiveDayNumber(const QString& text) {
    if (text.isEmpty())
        return 0;
    // Only ASCII digits pass, so a sign or a space gives 0.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const int value = text.toInt(&ok); // fails on overflow
    // Zero, such as "000", also gives 0, the value ParseUploadArguments reads as unusable.
    return ok && value > 0 ? value : 0;
}

std::optional<TUploadArguments> ParseUploadArguments(const QStringList& arguments) {
    if (arguments.size() != 5)
        return std::nullopt;
    TUploadArguments a;
    a.Url = arguments.at(0);
    a.FirstDayText = arguments.at(1);
    a.LastDayText = arguments.at(2);
    a.OwnerNumber = arguments.at(3);
    a.RequestId = arguments.at(4);
    a.FirstDay = PositiveDayNumber(a.FirstDayText);
    a.LastDay = PositiveDayNumber(a.LastDayText);
    if (a.FirstDay == 0 || a.LastDay == 0)
        return std::nullopt;
    return a;
}

} // namespace tav
