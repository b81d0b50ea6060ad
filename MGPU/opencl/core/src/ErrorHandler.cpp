/*
 * Out-of-line destructors for the handler types; qDebugErrorHandler's handleError ignores every
 * error it gets.
 */
#include <cl/ErrorHandler.h>

namespace cl {

ErrorHandler::~ErrorHandler() = default;

qDebugErrorHandler::~qDebugErrorHandler() = default;

void qDebugErrorHandler::handleError(const Context&, const QString&, const QString&) const {}

} // namespace cl
