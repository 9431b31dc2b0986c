#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Catches the addresses the program asks the desktop to open, for the given schemes, for as long as it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList& schemes);
    ~UrlCatcher() override;

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url);

private:
    QStringList m_schemes;
};
