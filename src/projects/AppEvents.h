#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>

// The application's in-process messages. Each signal carries its details in a map; a project id travels as a
// QUuid under `projectId`. Lives on the GUI thread; one instance per application, reached through the
// application context.
class AppEvents : public QObject {
    Q_OBJECT
public:
    explicit AppEvents(QObject* parent = nullptr);

    // Keys of the details.
    static inline const QString projectId = QStringLiteral("projectId");
    static inline const QString action = QStringLiteral("action");
    static inline const QString prefillMessage = QStringLiteral("prefillMessage");
    static inline const QString sheet = QStringLiteral("sheet");

Q_SIGNALS:
    // projectId, optional action and prefillMessage.
    void navigateToProject(const QVariantMap& details);
    void navigateToSettings(const QVariantMap& details);
    void navigateToDashboard(const QVariantMap& details);
    void navigateToGlossary(const QVariantMap& details);
    // sheet, projectId, prefillMessage.
    void openSheet(const QVariantMap& details);
    // action: "kelveIt", "whatChanged", "backup" or "search".
    void shortcut(const QVariantMap& details);
};
