#pragma once
#include <QString>
#include <exception>

class GitHubError;
class AIError;
class FTPError;
class URLError;

// The one plain sentence a sheet or screen shows for a failure.
QString userFacingMessage(const std::exception& error);
QString userFacingMessage(const std::exception_ptr& error);

QString gitHubMessage(const GitHubError& error);
QString aiMessage(const AIError& error);
QString publishMessage(const FTPError& error);
QString networkMessage(const URLError& error);

// Shown when nothing better can be said.
extern const QString fallbackErrorMessage;
