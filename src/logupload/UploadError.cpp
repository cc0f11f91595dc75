#include "logupload/UploadError.h"

namespace tav {

QString TUploadError::Line() const {
    QString line = TypeName + QStringLiteral(": ") + Message;
    // A library message may carry its own line breaks; the output stays one line.
    for (QChar& c : line)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return line.trimmed();
}

} // namespace tav
