/*
 * Turns an errno value into the C library's message text.
 */
#include "util/SystemError.h"

#include <cstring>

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
