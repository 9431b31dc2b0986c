/*
 * Builds the page that names the application and offers its tour, help, mail and update actions.
 * The constructor does all the work: it stacks an identity block, a rule and a SettingsRow for
 * each action in one column. Nothing here is updated later, so version and build must be final
 * when they are passed in. The tour and the update check leave as signals for the owner to act on,
 * while feedback and bug reports go straight to FeedbackMail.
 */
#include "screens/settings/AboutPane.h"

#include "design/Divider.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "platform/Endpoints.h"
#include "screens/settings/SettingsControls.h"
#include "services/FeedbackMail.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The product logo, scaled to fit its square.
class Logo : public QWidget {
public:
    Logo() { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QSvgRenderer logo(QStringLiteral(":/vimbokelve/settings/org.vimbokelve.VimboKelve.svg"));
        // A resource that fails to load leaves the square blank at its fixed size, so the text
        // beside it does not move.
        if (logo.isValid())
            logo.render(&p, QRectF(rect()));
    }
};

// The button comes back without a parent, so the caller has to put it into a row. The name is read
// as Latin-1 and should stay plain ASCII.
StyledButton* smallButton(const QString& text, const QString& symbol, const char* name)
{
    auto* button = new StyledButton(ButtonStyle::smallSecondary, text);
    button->setSymbol(symbol);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}

QString AboutPane::versionLine(const QString& version, const QString& build)
{
    return QStringLiteral("v") + version + QStringLiteral(" (") + build + QStringLiteral(")");
}

QString AboutPane::helpLabel(const QUrl& page)
{
    // Without its scheme the address still starts with the two slashes before the host, and mid(2)
    // drops them: "//host/help" becomes "host/help". This relies on the page having a host. Any
    // user info is left out of the visible text.
    return page.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo).mid(2);
}

AboutPane::AboutPane(const QString& version, const QString& build, QWidget* parent) : QWidget(parent)
{
    auto* column = plainColumn(this);

    auto* identity = new QHBoxLayout();
    identity->setContentsMargins(16, 14, 16, 14);
    identity->setSpacing(14);
    identity->addWidget(new Logo());
    auto* lines = new QVBoxLayout();
    lines->setSpacing(2);
    lines->addWidget(new TokenLabel(QStringLiteral("VimboKelve"), Palette::textPrimary, Typography::headline));
    auto* versionText = new TokenLabel(versionLine(version, build), Palette::textTertiary, Typography::caption);
    versionText->setObjectName(QStringLiteral("aboutVersion"));
    lines->addWidget(versionText);
    lines->addWidget(
        new TokenLabel(QStringLiteral("Your friendly project safety net"), Palette::textSecondary, Typography::caption));
    identity->addLayout(lines);
    identity->addStretch();
    column->addLayout(identity);

    auto* rule = new QHBoxLayout();
    rule->setContentsMargins(16, 0, 16, 0);
    rule->addWidget(new Divider());
    column->addLayout(rule);

    auto* tour = smallButton(QStringLiteral("Start tour"), QStringLiteral("play.circle"), "startTourButton");
    // Signal to signal: the pane only passes the click on, so nothing happens unless the owner
    // listens.
    connect(tour, &QAbstractButton::clicked, this, &AboutPane::tourRequested);
    column->addWidget(
        new SettingsRow(QStringLiteral("Take a tour"), QStringLiteral("Replay the welcome walkthrough"), true, tour));

    // Strict parsing gives an invalid URL for a malformed address instead of repairing it. Label
    // and link both come from this one value, so the text shown matches the page that opens.
    const QUrl page(Endpoints::helpPage(), QUrl::StrictMode);
    QAbstractButton* help = webLink(helpLabel(page), Typography::caption, 9, page);
    help->setObjectName(QStringLiteral("helpLink"));
    column->addWidget(new SettingsRow(QStringLiteral("Get help"), QStringLiteral("Documentation and guides"), true, help));

    auto* feedback = smallButton(QStringLiteral("Send feedback"), QStringLiteral("envelope"), "sendFeedbackButton");
    connect(feedback, &QAbstractButton::clicked, this,
            [] { FeedbackMail::open(QStringLiteral("VimboKelve Beta Feedback")); });
    column->addWidget(new SettingsRow(QStringLiteral("Send feedback"),
                                      QStringLiteral("Tell us what’s working and what could be better"), true,
                                      feedback));

    auto* bug = smallButton(QStringLiteral("Report bug"), QStringLiteral("ladybug"), "reportBugButton");
    connect(bug, &QAbstractButton::clicked, this, [] { FeedbackMail::open(QStringLiteral("VimboKelve Bug Report")); });
    column->addWidget(new SettingsRow(QStringLiteral("Report a bug"),
                                      QStringLiteral("Let us know if something isn’t working right"), true, bug));

    auto* check =
        smallButton(QStringLiteral("Check now"), QStringLiteral("arrow.triangle.2.circlepath"), "checkUpdatesButton");
    connect(check, &QAbstractButton::clicked, this, &AboutPane::updateCheckRequested);
    column->addWidget(new SettingsRow(QStringLiteral("Check for updates"),
                                      QStringLiteral("Make sure you’re on the latest version"), false, check));
}
