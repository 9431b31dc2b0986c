#pragma once
#include <QDBusContext>
#include <QObject>
#include <QString>

// One running copy per user session. The first process owns the session-bus name; a later launch hands its link
// (or an empty one, meaning "show the window") to it and ends. Calls from another user are refused.
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vimbokelve.VimboKelve")
public:
    static constexpr const char* serviceName = "org.vimbokelve.VimboKelve";
    static constexpr const char* objectPath = "/org/vimbokelve/VimboKelve";

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome {
        primary,   // this process owns the name and now receives hand-overs
        handedOver, // another process of this user owns it and took the link
        standalone, // no session bus, or the name is held by another user: run without hand-over
    };

    // Tries to own the name; when another process owns it, hands `link` to that process.
    Outcome claimOrHandOver(const QString& link);

public Q_SLOTS:
    // The hand-over call of a later launch. Refused unless the caller runs as this process's user.
    Q_SCRIPTABLE void Activate(const QString& link);

Q_SIGNALS:
    // Emitted in the first process for every accepted hand-over; an empty link asks only to show the window.
    void activated(const QString& link);

private:
    bool m_registered = false;
};
