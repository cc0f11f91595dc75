#pragma once

#include "EscPosDecoder.h"

#include <QImage>

namespace tav::vprinter {

// A picture of the paper: 42 columns of NanumGothicCoding, bold, double height and reverse as
// printed, a dashed line where the paper was cut.
QImage RenderPaper(const QList<TPrintedLine>& lines, int cuts);

} // namespace tav::vprinter
