/*
 * Connects a GitHub account with an access key and, once connected, offers the snapshot name and
 * automatic backup. The key field has no connect button: a paste, Return or leaving the field
 * leads to checkToken(), which starts connectGitHub() and its coroutine. ConnectGitHub::run does
 * the check and stores the result, and the coroutine then updates the pane if it still exists.
 * refresh() redraws everything from the settings, m_setupStep and m_connecting, so each change to
 * these has to be followed by it, either directly or through a settings signal.
 */
#include "screens/settings/GitHubPane.h"

#include "design/TextField.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "screens/settings/ConnectGitHubFlow.h"
#include "screens/settings/SettingsControls.h"
#include "design/SymbolView.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <utility>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

GitHubPane::GitHubPane(AppSettings* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    auto* column = plainColumn(this);

    // The builders create the widgets that refresh() uses, so they must run before the settings
    // are connected and before the first refresh().
    buildConnected(column);
    buildIntro(column);
    buildKeyCreator(column);

    for (auto signal : {&AppSettings::githubTokenChanged, &AppSettings::githubUsernameChanged,
                        &AppSettings::namingStyleChanged, &AppSettings::autoBackupEnabledChanged,
                        &AppSettings::snapshotNameChanged})
        connect(settings, signal, this, &GitHubPane::refresh);
    refresh();
}

// Connected: the account, the snapshot name and automatic backup.
void GitHubPane::buildConnected(QVBoxLayout* column)
{
    AppSettings* settings = m_settings;
    m_connected = new QWidget();
    auto* connected = plainColumn(m_connected);
    m_account = new TokenLabel(QString(), Palette::textSecondary, Typography::caption);
    m_account->setObjectName(QStringLiteral("githubAccount"));
    auto* disconnect = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Disconnect"));
    disconnect->setObjectName(QStringLiteral("githubDisconnectButton"));
    connect(disconnect, &QAbstractButton::clicked, this, &GitHubPane::disconnectGitHub);
    QWidget* account = connectedControl(new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, Palette::success),
                                        m_account, disconnect);
    connected->addWidget(new SettingsRow(QStringLiteral("GitHub connection"),
                                         QStringLiteral("Your projects can be shared to GitHub"), true, account));
    auto* snapshotNameBox = new TextField(QString());
    snapshotNameBox->setFixedWidth(180);
    m_snapshotName = snapshotNameBox->edit();
    m_snapshotName->setObjectName(QStringLiteral("snapshotNameField"));
    m_snapshotName->setAccessibleName(QStringLiteral("Snapshot name"));
    m_snapshotName->setText(settings->snapshotName());
    auto save = [this] { m_settings->setSnapshotName(m_snapshotName->text()); };
    // textEdited fires for the user's typing only, so the name is saved at each keystroke, while
    // the setText() in refresh() does not save it again.
    connect(m_snapshotName, &QLineEdit::textEdited, this, save);
    connect(m_snapshotName, &QLineEdit::returnPressed, this, [this, save] {
        save();
        m_settings->writeGitName(); // Return writes the name again, also when a write failed
    });
    connected->addWidget(new SettingsRow(QStringLiteral("Snapshot name"),
                                         QStringLiteral("This name appears publicly on what you share"), true,
                                         snapshotNameBox));
    m_nameError = new ErrorLine(settingsErrorLook);
    m_nameError->hide();
    m_nameError->setObjectName(QStringLiteral("snapshotNameError"));
    connected->addWidget(m_nameError);
    // The write to git's settings reports back later through this signal; a successful one takes
    // an earlier error away.
    connect(settings, &AppSettings::snapshotNameWriteFinished, this, [this](bool ok) {
        m_nameError->setMessage(
            ok ? std::nullopt
               : std::optional(QStringLiteral("Your snapshot name couldn’t be written to git’s settings.")));
    });
    m_autoShare = new VimboToggle(settings->autoBackupEnabled());
    m_autoShare->setObjectName(QStringLiteral("autoShareToggle"));
    // clicked is not emitted by setChecked(), so refresh() can set the toggle without writing to
    // the settings.
    connect(m_autoShare, &QAbstractButton::clicked, this, [this](bool on) { m_settings->setAutoBackupEnabled(on); });
    // Label and description stay empty here because their wording depends on the naming style;
    // refresh() fills them in and does so again when the style changes.
    m_autoRow = new SettingsRow(QString(), QString(), false, m_autoShare);
    connected->addWidget(m_autoRow);
    column->addWidget(m_connected);
}

// Step 0: the introduction.
void GitHubPane::buildIntro(QVBoxLayout* column)
{
    m_intro = new QWidget();
    auto* intro = stepColumn(m_intro);
    intro->addWidget(titledText(QStringLiteral("Connect to GitHub"),
                            QStringLiteral("GitHub keeps a safe copy of your project in the cloud. To connect, you’ll "
                                           "need a free GitHub account and an access key.")));
    auto* introButtons = new QHBoxLayout();
    introButtons->setSpacing(12);
    auto* haveAccount = new StyledButton(ButtonStyle::primary, QStringLiteral("I have a GitHub account"));
    haveAccount->setObjectName(QStringLiteral("githubHaveAccountButton"));
    connect(haveAccount, &QAbstractButton::clicked, this, [this] { setStep(1); });
    introButtons->addWidget(haveAccount);
    const QUrl signup = webPage(Endpoints::githubWebHost(), QStringLiteral("/signup"));
    if (signup.isValid()) {
        QAbstractButton* link = webLink(QStringLiteral("Create a free account"), Typography::captionSemibold, 10, signup);
        link->setObjectName(QStringLiteral("githubSignupLink"));
        introButtons->addWidget(link);
    }
    introButtons->addStretch();
    intro->addLayout(introButtons);
    column->addWidget(m_intro);
}

// Step 1: the key creator and the token field.
void GitHubPane::buildKeyCreator(QVBoxLayout* column)
{
    m_keyCreator = new QWidget();
    auto* creator = stepColumn(m_keyCreator);
    creator->addWidget(titledText(QStringLiteral("Create your access key"),
                              QStringLiteral("Click the button below to open GitHub’s key creator. We’ve pre-filled "
                                             "the settings for you.")));
    auto* steps = new QVBoxLayout();
    steps->setSpacing(2);
    for (const QString& line : {QStringLiteral("1. Click “Generate token” at the bottom of the page"),
                                QStringLiteral("2. Copy the token that appears"),
                                QStringLiteral("3. Come back here and paste it below")})
        steps->addWidget(new TokenLabel(line, Palette::textTertiary, Typography::small));
    creator->addWidget(instructionBox(steps, 0.7));
    auto* creatorButtons = new QHBoxLayout();
    creatorButtons->setSpacing(12);
    // The query fills in GitHub's form beforehand: the "repo" scope and a description that lets
    // the user recognise the key later.
    const QUrl tokenPage = webPage(Endpoints::githubWebHost(), QStringLiteral("/settings/tokens/new"),
                                      {{QStringLiteral("scopes"), QStringLiteral("repo")},
                                       {QStringLiteral("description"), QStringLiteral("VimboKelve")}});
    if (tokenPage.isValid()) {
        auto* open = new StyledButton(ButtonStyle::primary, QStringLiteral("Open GitHub Key Creator"));
        open->setObjectName(QStringLiteral("githubKeyCreatorButton"));
        open->setSymbol(QStringLiteral("arrow.up.right.square"));
        connect(open, &QAbstractButton::clicked, this, [tokenPage] { openWebPage(tokenPage); });
        creatorButtons->addWidget(open);
    }
    auto* back = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("githubBackButton"));
    // Clearing the field by code emits textChanged but not textEdited, so the remembered texts
    // follow along and no check is started.
    connect(back, &QAbstractButton::clicked, this, [this] {
        setStep(0);
        m_token->field()->clear();
        m_error->setMessage(std::nullopt);
    });
    creatorButtons->addWidget(back);
    creatorButtons->addStretch();
    creator->addLayout(creatorButtons);
    auto* paste = new QVBoxLayout();
    paste->setContentsMargins(0, 4, 0, 0);
    paste->setSpacing(6);
    paste->addWidget(new TokenLabel(QStringLiteral("Paste your access key here"), Palette::textSecondary,
                                    Typography::captionSemibold));
    auto* fieldRow = new QHBoxLayout();
    fieldRow->setSpacing(8);
    m_token = new BoxedField(240, QStringLiteral("ghp_xxxxxxxxxxxx"));
    m_token->field()->setObjectName(QStringLiteral("githubTokenField"));
    m_token->field()->setAccessibleName(QStringLiteral("GitHub access key"));
    // Keeps the last two contents of the field: the old text moves to m_tokenBefore as the new one
    // takes its place. tokenEdited() needs this because textEdited only delivers the new text.
    connect(m_token->field(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_tokenBefore = std::exchange(m_tokenNow, text);
    });
    connect(m_token->field(), &QLineEdit::textEdited, this, &GitHubPane::tokenEdited);
    // Return emits both returnPressed and editingFinished. The first starts the check and records
    // the key, so the second finds it already checked. Return can also try the same key again
    // after a failure, which leaving the field does not do.
    connect(m_token->field(), &QLineEdit::returnPressed, this, &GitHubPane::checkToken);
    connect(m_token->field(), &QLineEdit::editingFinished, this, &GitHubPane::tokenFinished);
    fieldRow->addWidget(m_token);
    m_spinner = new ProgressSpinner(14, Palette::textSecondary);
    m_spinner->setObjectName(QStringLiteral("githubSpinner"));
    m_spinner->hide();
    fieldRow->addWidget(m_spinner);
    fieldRow->addStretch();
    paste->addLayout(fieldRow);
    creator->addLayout(paste);
    m_error = new ErrorLine(settingsErrorLook);
    m_error->hide();
    m_error->setObjectName(QStringLiteral("githubError"));
    creator->addWidget(m_error);
    column->addWidget(m_keyCreator);
}

QString GitHubPane::error() const
{
    return m_error->text();
}

void GitHubPane::setStep(int step)
{
    m_setupStep = step;
    refresh();
}

// Whichever of the field's two signals comes first, the text before this edit is known.
void GitHubPane::tokenEdited(const QString& text)
{
    // If textChanged ran first, m_tokenNow already equals the new text and the earlier one is in
    // m_tokenBefore; otherwise m_tokenNow still holds the earlier one.
    const QString& before = m_tokenNow == text ? m_tokenBefore : m_tokenNow;
    // A paste (or a drop) puts in more than one character at once, over a selection of any length too.
    qsizetype same = 0;
    // Counts the characters both texts share at the start, and the next loop those they share at
    // the end; what lies between was put in by this edit.
    while (same < before.size() && same < text.size() && before[same] == text[same])
        ++same;
    qsizetype sameEnd = 0;
    // The limits keep the end from overlapping the start already counted. Pasting "aa" after "aa"
    // gives "aaaa": same is 2 and nothing of the old text is left, so sameEnd is 0 and 2 new
    // characters are found. Without the limits sameEnd would be 2 and the paste would be missed.
    while (sameEnd < before.size() - same && sameEnd < text.size() - same
           && before[before.size() - 1 - sameEnd] == text[text.size() - 1 - sameEnd])
        ++sameEnd;
    // Pasting "xyz" over "bc" in "abcd" gives "axyzd": 5 - 1 - 1 = 3, so the key is checked.
    // Typing "x" into "abc" to get "abxc" gives 4 - 2 - 1 = 1, and a deletion gives 0, so neither
    // starts a check.
    if (text.size() - same - sameEnd > 1)
        checkToken();
}

void GitHubPane::tokenFinished()
{
    // Leaving the field without a change does not repeat the last check, so a refused key is not
    // sent again each time the focus moves.
    if (m_token->field()->text().trimmed() != m_lastChecked)
        checkToken();
}

void GitHubPane::checkToken()
{
    const QString token = m_token->field()->text().trimmed();
    // Returns before m_lastChecked is set, so a key that was too short, or that came while another
    // check ran, can still be checked when the field is left.
    if (token.size() < minimumTokenLength || m_connecting)
        return;
    m_lastChecked = token;
    connectGitHub();
}

void GitHubPane::connectGitHub()
{
    // Set before the task is started, because the coroutine runs at once up to its first wait.
    // Until it is cleared, checkToken() refuses another check.
    m_connecting = true;
    m_error->setMessage(std::nullopt);
    refresh();
    // The task is not awaited and goes on by itself after this method returns. It gets guarded
    // pointers and its own copy of the key, so it does not depend on the pane staying open.
    connectTask(QPointer(this), m_settings, m_token->field()->text().trimmed());
}

QCoro::Task<> GitHubPane::connectTask(QPointer<GitHubPane> self, QPointer<AppSettings> settings, QString token)
{
    const ConnectGitHub::Result result = co_await ConnectGitHub::run({std::move(settings), std::move(token)});
    // The pane may have been closed during the wait; the key has been stored by run() all the
    // same, and only the display update is skipped.
    if (!self)
        co_return;
    self->m_connecting = false;
    if (result.connected) {
        // The key is removed from the form and the step goes back to 0, so a later disconnect
        // starts at the introduction. After a failure both stay as they are, and the user can
        // correct the key.
        self->m_token->field()->clear();
        self->m_setupStep = 0;
    } else {
        self->m_error->setMessage(result.failure);
    }
    self->refresh();
    // Emitted last, when the pane shows its final state, and self is not used afterwards, so a
    // listener may even delete the pane.
    Q_EMIT self->checkFinished();
}

void GitHubPane::disconnectGitHub()
{
    // There is no refresh() here: the redraw relies on the settings signals connected in the
    // constructor. The snapshot name is kept, while automatic backup is switched off together with
    // the account it needs.
    m_settings->setGithubToken(QString());
    m_settings->setGithubUsername(QString());
    m_settings->setAutoBackupEnabled(false);
}

void GitHubPane::refresh()
{
    const bool isConnected = m_settings->isGitHubConnected();
    m_connected->setVisible(isConnected);
    // Only steps 0 and 1 have a panel; any other value passed to setStep() would leave a
    // disconnected pane empty.
    m_intro->setVisible(!isConnected && m_setupStep == 0);
    m_keyCreator->setVisible(!isConnected && m_setupStep == 1);
    m_account->setText(QStringLiteral("@") + m_settings->githubUsername());
    m_snapshotName->setPlaceholderText(QStringLiteral("e.g. @") + m_settings->githubUsername());
    // Each keystroke saves the name, and the change signal leads back here. Setting the same text
    // again would move the cursor to the end while the user types in the middle, so it is set only
    // when it differs.
    if (m_snapshotName->text() != m_settings->snapshotName())
        m_snapshotName->setText(m_settings->snapshotName());
    m_autoRow->setLabel(text(Term::autoShare, m_settings->namingStyle()));
    m_autoRow->setDescription(text(Term::autoShareDescription, m_settings->namingStyle()));
    m_autoShare->setChecked(m_settings->autoBackupEnabled());
    m_spinner->setVisible(m_connecting);
}
