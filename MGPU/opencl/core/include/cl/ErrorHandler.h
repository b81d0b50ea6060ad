#pragma once

#include <QString>

namespace cl {

class Context;

// Interface through which a user of the library can be told of errors in a
// context. The library itself never calls it: its failures are exceptions.
class ErrorHandler
{
public:
    virtual ~ErrorHandler();
    virtual void handleError(const Context& context, const QString& message,
                             const QString& details) const = 0;
};

// The handler every context starts with; it ignores everything.
class qDebugErrorHandler : public ErrorHandler
{
public:
    ~qDebugErrorHandler() override;
    void handleError(const Context& context, const QString& message,
                     const QString& details) const override;
};

} // namespace cl
