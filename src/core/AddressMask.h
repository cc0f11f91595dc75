#pragma once

#include <QString>

namespace tav {

// Keeps an address up to the end of its street-and-number part and hides the rest behind " ****";
// "*****" when nothing is found or the patterns give up on a hostile text.
QString MaskAddress(const QString& address);

} // namespace tav
