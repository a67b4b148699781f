#pragma once

// The number texts of the flow table window's parts: a number in a picture ("0.000"), a number
// in the general form, and the number at the start of a field's text.

#include "core/NumberFormat.h"

#include <QString>

namespace vz::strevix {

inline QString Fmt(double v, const QString& picture)
{
    return FormatPicture(v, picture);
}

inline QString Fmt(double v, const char* picture)
{
    return FormatPicture(v, QString::fromLatin1(picture));
}

// Up to 15 significant digits, no trailing zeros.
inline QString Plain(double v)
{
    return QString::number(v, 'g', 15);
}

}  // namespace vz::strevix
