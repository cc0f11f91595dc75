#pragma once

#include <QString>
#include <optional>

namespace tav {

// What stopped a run: a type name and a message, printed as "<type>: <message>".
struct TUploadError {
    QString TypeName;
    QString Message;

    // The one output line, without its line end; line breaks inside the message become spaces.
    QString Line() const;
};

// Empty when the step succeeded.
using TUploadResult = std::optional<TUploadError>;

} // namespace tav
