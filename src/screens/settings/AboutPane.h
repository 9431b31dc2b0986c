#pragma once
#include <QWidget>

class PlainButton;
class StyledButton;

// The "About" group's content: the application's name, version and build, then the tour, help, feedback, bug
// report and update check.
class AboutPane : public QWidget {
    Q_OBJECT
public:
    AboutPane(const QString& version, const QString& build, QWidget* parent = nullptr);
    // "v" and the version, a blank and the build in parentheses.
    static QString versionLine(const QString& version, const QString& build);
    // The help page's address without its scheme.
    static QString helpLabel(const QUrl& page);

Q_SIGNALS:
    void tourRequested();
    void updateCheckRequested();
};
