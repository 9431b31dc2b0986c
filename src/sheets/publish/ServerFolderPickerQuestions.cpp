// The picker's questions: trusting a server's key the first time, and deleting a folder.
#include "sheets/publish/ServerFolderPicker.h"

#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "services/FTPService.h"
#include "design/TokenLabel.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The question about a server's key: the host name and the fingerprint each stand whole on a line of their own,
// and the alert is as wide as the longer of them needs (within a limit).
class HostKeyAlert : public Alert {
public:
    using Alert::Alert;
    // The labels showEvent() measures. hostKeyQuestion() fills the list before the alert is shown,
    // because a label added later would not count towards the width.
    QList<QLabel*> wholeLines;

protected:
    void showEvent(QShowEvent* event) override
    {
        Alert::showEvent(event);
        constexpr int kMaxWidth = 720;
        int widest = 0;
        // Takes the longest label's hint. It stays 0 for an empty list, and the alert then widens
        // only if the margins alone exceed its width.
        for (const QLabel* line : std::as_const(wholeLines))
            widest = std::max(widest, line->sizeHint().width());
        const QMargins margins = column()->contentsMargins();
        // With a widest line of 500 and margins of 24 on each side, 548 is needed. A line of 900
        // is cut to the 720 limit. The alert only ever grows here: a smaller need leaves the width
        // as it was.
        const int needed = std::min(kMaxWidth, widest + margins.left() + margins.right());
        if (needed > width()) {
            setFixedWidth(needed);
            fitHeight(0);
        }
    }
};
} // namespace

Alert* ServerFolderPicker::hostKeyQuestion(const QString& host, const QString& fingerprint, QWidget* parent)
{
    auto* alert = new HostKeyAlert(parent);
    alert->setObjectName(QStringLiteral("hostKeyAlert"));
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setText(QStringLiteral("Trust this server?"));
    alert->setInformativeText(QString::fromUtf16(u"VimboKelve is connecting to this server for the first time. If your "
                                                 u"hosting provider shows the same key fingerprint as below, trust it. "
                                                 u"VimboKelve then refuses to connect if the server’s identity ever "
                                                 u"changes."));
    // The server's name, then its fingerprint in the code font, where no letter turns into another sign.
    auto* name = new TokenLabel(host, Palette::textPrimary, Typography::bodySemibold);
    name->setObjectName(QStringLiteral("hostKeyHost"));
    auto* key = new TokenLabel(fingerprint, Palette::textPrimary, Typography::code);
    key->setObjectName(QStringLiteral("hostKeyFingerprint"));
    // Without word wrap, a label's size hint is the width of its whole text, which is what
    // showEvent() relies on. Mouse selection lets the person copy the fingerprint to compare it.
    for (TokenLabel* line : {name, key}) {
        line->setWordWrap(false);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        alert->wholeLines << line;
    }
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 8, 0, 0);
    lines->setSpacing(4);
    lines->addWidget(name);
    lines->addWidget(key);
    // Below the body, above the space before the buttons.
    alert->column()->insertLayout(alert->column()->count() - 2, lines);
    // The order of the two buttons matters: askToTrust() takes the last one as the button that
    // trusts, so nothing may be added after it.
    QAbstractButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    alert->addButton(QStringLiteral("Trust Server"), Alert::Role::accept)->setObjectName(QStringLiteral("trustServer"));
    // Cancel is the default, so trusting the key takes a deliberate choice.
    alert->setDefaultButton(cancel);
    return alert;
}

QString ServerFolderPicker::untrustedSentence()
{
    return QString::fromUtf16(u"The server’s identity wasn’t confirmed, so VimboKelve didn’t connect.");
}

void ServerFolderPicker::askToTrust(const QString& fingerprint, std::function<void()> retry)
{
    Alert* alert = hostKeyQuestion(FTPService::normalizedHost(m_config().host), fingerprint, window());
    QAbstractButton* trust = alert->buttons().constLast();
    // QDialog::finished comes however the alert closes, so anything but a click on the trust
    // button counts as a refusal. With `this` as the context, the handler no longer runs once the
    // picker is destroyed.
    connect(alert, &QDialog::finished, this, [this, alert, trust, fingerprint, retry] {
        if (alert->clickedButton() != trust) {
            setError(untrustedSentence());
            return;
        }
        // Stored before retry() runs, so the repeated request finds the accepted key already in
        // place.
        m_acceptedHostKey = fingerprint;
        retry();
    });
    // open() returns at once; the answer arrives through the handler above, which therefore has to
    // be connected first.
    alert->open();
}

Alert* ServerFolderPicker::deleteConfirmation(const QString& name, QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("deleteFolderAlert"));
    alert->setText(QStringLiteral("Delete folder?"));
    // The name is joined in with + and not through arg(), so a folder called "%1" appears exactly
    // as it is.
    alert->setInformativeText(QString::fromUtf16(u"Are you sure you want to delete “") + name
                              + QString::fromUtf16(u"”? This will remove the folder and all of its contents from "
                                                   u"the server. This cannot be undone."));
    // As with the host key question, the acting button goes last, because askToDelete() finds it
    // with constLast().
    alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    alert->addButton(QStringLiteral("Delete"), Alert::Role::destructive);
    return alert;
}

void ServerFolderPicker::askToDelete(const QString& name)
{
    Alert* alert = deleteConfirmation(name, window());
    QAbstractButton* remove = alert->buttons().constLast();
    // The name is captured by value, since the caller's string may be gone by the time the person
    // answers. Closing the alert in any other way deletes nothing.
    connect(alert, &QDialog::finished, this, [this, alert, remove, name] {
        if (alert->clickedButton() == remove)
            deleteFolder(name);
    });
    alert->open();
}
