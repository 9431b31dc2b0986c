/*
 * Keeps the UTF-8 text in the object, because what() returns a bare pointer into it.
 */
#include "platform/AppError.h"

const char* AppError::what() const noexcept
{
    m_what = errorDescription().toUtf8();
    return m_what.constData();
}
