/*
 * Connects a Bitbucket workspace with an access key and shows the stored account afterwards. Three
 * panels are built once, and refresh() picks the visible one from the settings and m_step.
 * Connecting trims the three fields, checks the workspace name, asks BitbucketService for the
 * workspace and then stores the details, marked as verified or not depending on the answer. Edits
 * made during that request make its result void. Field edits and settings signals both end in
 * refresh(), so code that changes m_step or m_validating has to call it as well.
 */
#include "screens/settings/BitbucketPane.h"

#include "design/StyledButton.h"
#include "design/GuardedTask.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "screens/settings/SettingsControls.h"
#include "services/BitbucketService.h"
#include "design/SymbolView.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// The key page belongs to the Atlassian account site, so its host is separate from the Bitbucket
// web host taken from Endpoints.
const QString kAtlassianHost = QStringLiteral("id.atlassian.com");

// Wraps its text, unlike a bare TokenLabel as made here for titles and scopes, so long sentences
// can break inside the pane's width.
TokenLabel* small(const QString& text, AdaptiveColor color = Palette::textTertiary, FontToken font = Typography::small)
{
    auto* label = new TokenLabel(text, color, font);
    label->setWordWrap(true);
    return label;
}

// The new layout joins its parent before it is filled, so the parent owns it from the start and
// blocks appear in the order of the calls.
QVBoxLayout* block(QVBoxLayout* parent, int spacing = 6)
{
    auto* column = new QVBoxLayout();
    column->setSpacing(spacing);
    parent->addLayout(column);
    return column;
}
}

bool BitbucketPane::isValidWorkspace(const QString& slug)
{
    // Anchored at both ends with "+", so an empty name fails, as do "my team" and "team/project";
    // "my-team.2" passes. Letters are ASCII only. The pattern is static and is built once, on the
    // first call.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return pattern.match(slug).hasMatch();
}

BitbucketPane::BitbucketPane(AppSettings* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    auto* column = plainColumn(this);

    // These three calls create every widget that refresh() touches. The pointers have no initial
    // value in the class, so the connections and the first refresh() must come after them.
    buildConnected(column);
    buildIntro(column);
    buildForm(column);

    // Each keystroke runs refresh(), which is what enables "Connect" as soon as canConnect()
    // holds.
    for (BoxedField* field : {m_user, m_workspace, m_token})
        connect(field->field(), &QLineEdit::textChanged, this, &BitbucketPane::refresh);
    // The braced list needs one common type, so all the signals in it must have the same
    // signature; one with other parameters needs its own connect. Account id and email are missing
    // because nothing on the pane shows them.
    for (auto signal : {&AppSettings::bitbucketTokenChanged, &AppSettings::bitbucketWorkspaceChanged,
                        &AppSettings::bitbucketDisplayNameChanged, &AppSettings::bitbucketUsernameChanged,
                        &AppSettings::bitbucketVerifiedChanged})
        connect(settings, signal, this, &BitbucketPane::refresh);
    refresh();
}

// Connected: the account and "Disconnect".
void BitbucketPane::buildConnected(QVBoxLayout* column)
{
    m_connected = new QWidget();
    auto* connectedColumn = plainColumn(m_connected);
    m_statusIcon = new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, Palette::success);
    m_statusIcon->setObjectName(QStringLiteral("bitbucketStatusIcon"));
    auto* details = new QWidget();
    auto* lines = plainColumn(details, 1);
    // Created empty, like the user and workspace lines below; refresh() fills them from the
    // settings and hides those with nothing to say.
    m_firstLine = new TokenLabel(QString(), Palette::textPrimary, Typography::captionSemibold);
    m_firstLine->setObjectName(QStringLiteral("bitbucketFirstLine"));
    lines->addWidget(m_firstLine);
    auto* second = new QHBoxLayout();
    second->setSpacing(4);
    m_userLine = new TokenLabel(QString(), Palette::textTertiary, Typography::caption);
    m_userLine->setObjectName(QStringLiteral("bitbucketUserLine"));
    m_dot = new TokenLabel(QStringLiteral("·"), Palette::textTertiary.opacity(0.5), Typography::caption);
    m_workspaceLine = new TokenLabel(QString(), Palette::textSecondary, Typography::caption);
    m_workspaceLine->setObjectName(QStringLiteral("bitbucketWorkspaceLine"));
    second->addWidget(m_userLine);
    second->addWidget(m_dot);
    second->addWidget(m_workspaceLine);
    lines->addLayout(second);
    auto* disconnect = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Disconnect"));
    disconnect->setObjectName(QStringLiteral("bitbucketDisconnectButton"));
    connect(disconnect, &QAbstractButton::clicked, this, &BitbucketPane::disconnectAccount);
    QWidget* account = connectedControl(m_statusIcon, details, disconnect);
    connectedColumn->addWidget(new SettingsRow(QStringLiteral("Bitbucket connection"),
                                               QStringLiteral("Your projects can be shared to Bitbucket"), true,
                                               account));
    // Belongs to the connected panel: details are stored even when their check fails, and
    // refresh() shows this text for as long as the verified flag is false.
    m_unverified = small(QStringLiteral("Bitbucket didn’t accept these details when they were saved. We’ll try "
                                        "them again the first time you back something up."),
                         Palette::warningText, Typography::caption);
    m_unverified->setObjectName(QStringLiteral("bitbucketUnverified"));
    m_unverified->setContentsMargins(0, 8, 0, 0);
    connectedColumn->addWidget(m_unverified);
    column->addWidget(m_connected);
}

// The introduction.
void BitbucketPane::buildIntro(QVBoxLayout* column)
{
    // Step 0: the introduction.
    m_intro = new QWidget();
    auto* intro = stepColumn(m_intro);
    intro->addWidget(titledText(QStringLiteral("Connect to Bitbucket"),
                            QStringLiteral("Bitbucket is another way to keep a safe copy of your project in the cloud "
                                           "— often used by teams at work. To connect, you’ll need an Atlassian "
                                           "account and an access key.")));
    auto* introButtons = new QHBoxLayout();
    introButtons->setSpacing(12);
    auto* haveAccount = new StyledButton(ButtonStyle::primary, QStringLiteral("I have a Bitbucket account"));
    haveAccount->setObjectName(QStringLiteral("bitbucketHaveAccountButton"));
    connect(haveAccount, &QAbstractButton::clicked, this, [this] {
        // The step alone changes nothing on screen; the refresh() after it swaps the introduction
        // for the form.
        m_step = 1;
        refresh();
    });
    introButtons->addWidget(haveAccount);
    // If no valid address can be made for the page, the link is left out and the other button
    // stands alone.
    const QUrl signup = webPage(Endpoints::bitbucketWebHost(), QStringLiteral("/account/signup/"));
    if (signup.isValid())
        introButtons->addWidget(webLink(QStringLiteral("Create a free account"), Typography::captionSemibold, 10, signup));
    introButtons->addStretch();
    intro->addLayout(introButtons);
    column->addWidget(m_intro);
}

// The key guide and the form.
void BitbucketPane::buildForm(QVBoxLayout* column)
{
    // Step 1: the key guide and the form.
    m_form = new QWidget();
    auto* form = stepColumn(m_form);
    form->addWidget(titledText(QStringLiteral("Create your access key"),
                           QStringLiteral("Click the button below to open Atlassian’s key creator. We’ll guide you "
                                          "through what to pick.")));
    auto* steps = new QVBoxLayout();
    steps->setSpacing(4);
    steps->addWidget(small(QStringLiteral("1. Click “Create API token with scopes”")));
    steps->addWidget(small(QStringLiteral("2. Pick “Bitbucket” as the app")));
    auto* scopes = new QVBoxLayout();
    // The scopes get a column of their own at spacing 1, which keeps them close under step 3 while
    // the steps themselves stay 4 apart.
    scopes->setSpacing(1);
    scopes->addWidget(small(QStringLiteral("3. Tick these scopes (use the search box to find them):")));
    // The scopes are single lines of code: unwrapped, each keeps its whole height inside the nested columns.
    for (const char* scope : {"read:user:bitbucket", "read:workspace:bitbucket", "read:repository:bitbucket",
                              "write:repository:bitbucket"})
        scopes->addWidget(new TokenLabel(QStringLiteral("    • ") + QString::fromLatin1(scope), Palette::textTertiary,
                                         Typography::code));
    scopes->addWidget(new TokenLabel(QStringLiteral("    • admin:repository:bitbucket (only if you’ll be making new "
                                                    "projects)"),
                                     Palette::textTertiary.opacity(0.7), Typography::code));
    steps->addLayout(scopes);
    steps->addWidget(small(QStringLiteral("4. Copy the token that appears (you won’t see it again)")));
    steps->addWidget(small(QStringLiteral("5. Come back here and paste it below")));
    form->addWidget(instructionBox(steps, 0.7));

    auto* formButtons = new QHBoxLayout();
    formButtons->setSpacing(12);
    const QUrl tokens = webPage(kAtlassianHost, QStringLiteral("/manage-profile/security/api-tokens"));
    if (tokens.isValid()) {
        auto* open = new StyledButton(ButtonStyle::primary, QStringLiteral("Open Atlassian Key Creator"));
        open->setSymbol(QStringLiteral("arrow.up.right.square"));
        // The address is captured by value because the local variable is gone by the time the
        // button is clicked.
        connect(open, &QAbstractButton::clicked, this, [tokens] { openWebPage(tokens); });
        formButtons->addWidget(open);
    }
    auto* back = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("bitbucketBackButton"));
    // Going back also empties the fields. If a check is running, its details then no longer match
    // the form, so its result is discarded.
    connect(back, &QAbstractButton::clicked, this, &BitbucketPane::resetForm);
    formButtons->addWidget(back);
    formButtons->addStretch();
    form->addLayout(formButtons);

    addFormFields(form);

    column->addWidget(m_form);
}

// The username, the workspace and the access key, and the note on when they are tried.
void BitbucketPane::addFormFields(QVBoxLayout* form)
{
    auto* userBlock = block(form);
    userBlock->setContentsMargins(0, 4, 0, 0);
    auto* userTitle = new QHBoxLayout();
    userTitle->setSpacing(6);
    userTitle->addWidget(new TokenLabel(QStringLiteral("Your Bitbucket username"), Palette::textSecondary,
                                        Typography::captionSemibold));
    userTitle->addWidget(new TokenLabel(QStringLiteral("(optional)"), Palette::textTertiary, Typography::caption));
    userTitle->addStretch();
    userBlock->addLayout(userTitle);
    m_user = new BoxedField(240, QStringLiteral("rnovask"), false);
    m_user->field()->setObjectName(QStringLiteral("bitbucketUserField"));
    m_user->field()->setAccessibleName(QStringLiteral("Your Bitbucket username"));
    userBlock->addWidget(m_user);

    auto* workspaceBlock = block(form);
    workspaceBlock->addWidget(new TokenLabel(QStringLiteral("Your workspace"), Palette::textSecondary,
                                             Typography::captionSemibold));
    m_workspace = new BoxedField(240, QStringLiteral("orvelstudio"), false);
    m_workspace->field()->setObjectName(QStringLiteral("bitbucketWorkspaceField"));
    m_workspace->field()->setAccessibleName(QStringLiteral("Your workspace"));
    workspaceBlock->addWidget(m_workspace);
    // The host in the hint comes from Endpoints, as for the sign-up link, so the two cannot name
    // different sites.
    workspaceBlock->addWidget(small(QStringLiteral("It’s the part after ") + Endpoints::bitbucketWebHost() +
                                        QStringLiteral("/ in your project URLs"),
                                    Palette::textTertiary, Typography::smallMedium));

    auto* tokenBlock = block(form);
    tokenBlock->addWidget(new TokenLabel(QStringLiteral("Paste your access key here"), Palette::textSecondary,
                                         Typography::captionSemibold));
    auto* tokenRow = new QHBoxLayout();
    tokenRow->setSpacing(8);
    m_token = new BoxedField(240, QStringLiteral("ATATT3xxxxxxxxxxxx"), true);
    m_token->field()->setObjectName(QStringLiteral("bitbucketTokenField"));
    m_token->field()->setAccessibleName(QStringLiteral("Bitbucket access key"));
    tokenRow->addWidget(m_token);
    // Spinner and button share one place in the row: refresh() shows the spinner while a check
    // runs and the button otherwise.
    m_spinner = new ProgressSpinner(14, Palette::textSecondary);
    m_spinner->setObjectName(QStringLiteral("bitbucketSpinner"));
    tokenRow->addWidget(m_spinner);
    m_connect = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Connect"));
    m_connect->setObjectName(QStringLiteral("bitbucketConnectButton"));
    connect(m_connect, &QAbstractButton::clicked, this, [this] { connectWorkspace(); });
    tokenRow->addWidget(m_connect);
    tokenRow->addStretch();
    tokenBlock->addLayout(tokenRow);
    m_error = new ErrorLine(settingsErrorLook);
    m_error->hide();
    m_error->setObjectName(QStringLiteral("bitbucketError"));
    tokenBlock->addWidget(m_error);

    auto* note = new QHBoxLayout();
    note->setSpacing(6);
    auto* noteIcon = new SymbolView(QStringLiteral("info.circle"), 10, Palette::textTertiary);
    noteIcon->setOpacity(0.7);
    // Top alignment keeps the icon beside the first line when the note wraps, and the stretch of 1
    // gives the text the remaining width.
    note->addWidget(noteIcon, 0, Qt::AlignTop);
    note->addWidget(small(QStringLiteral("We’ll save these details and try them out the first time you back "
                                         "something up."),
                          Palette::textTertiary, Typography::smallMedium),
                    1);
    form->addLayout(note);
}

bool BitbucketPane::canConnect() const
{
    // Blanks around the text do not count: a key of 19 characters and a trailing space is still 19
    // long and is refused, while 20 are enough. The user name is optional and not looked at. The
    // workspace only has to be non-empty here; its characters are checked in connectWorkspace(),
    // which can then explain the problem in words.
    return m_token->field()->text().trimmed().size() >= 20 && !m_workspace->field()->text().trimmed().isEmpty();
}

void BitbucketPane::connectWorkspace()
{
    // The method is public, so it repeats the conditions that the button's state already
    // expresses. The m_validating test also keeps a second check from starting while one is under
    // way.
    if (m_validating || !canConnect())
        return;
    // These copies are what gets checked and, later, stored. They are trimmed the same way as in
    // canConnect() and in the comparison when the answer arrives; a difference between these
    // places would make untouched details look edited.
    const QString token = m_token->field()->text().trimmed();
    const QString workspace = m_workspace->field()->text().trimmed();
    const QString user = m_user->field()->text().trimmed();
    // Stops before m_validating is set, so the form stays usable. The message remains while the
    // user types, since refresh() does not touch it; the next attempt with a well-formed name or
    // resetForm() removes it.
    if (!isValidWorkspace(workspace)) {
        m_error->setMessage(QStringLiteral("A workspace name uses only letters, digits, “.”, “_” and “-”."));
        return;
    }
    m_error->setMessage(std::nullopt);
    // Set before the request starts, so that refresh() swaps the button for the spinner and
    // further calls return early. finish() is the one place that clears it.
    m_validating = true;
    refresh();
    // Once the screen is gone its form can no longer be confirmed, so nothing is stored.
    const auto finish = [this, token, workspace, user](const std::optional<BitbucketWorkspace>& found) {
        m_validating = false;
        // Details typed while the check ran were not checked: nothing is stored.
        const bool unchanged = m_token->field()->text().trimmed() == token &&
                               m_workspace->field()->text().trimmed() == workspace &&
                               m_user->field()->text().trimmed() == user;
        // Leaving through "Back" during the check arrives here too, because the emptied fields no
        // longer equal the copies. The refresh() is needed to take the spinner away, and listeners
        // still hear that the check has ended.
        if (!unchanged || !m_settings) {
            refresh();
            Q_EMIT checkFinished(false);
            return;
        }
        m_settings->setBitbucketToken(token);
        // A successful answer supplies the slug and the display name. After a failed check the
        // typed workspace serves as both, so typing "my-team" stores "my-team" twice.
        m_settings->setBitbucketWorkspace(found ? found->slug : workspace);
        m_settings->setBitbucketDisplayName(found ? found->name : workspace);
        m_settings->setBitbucketUsername(user);
        // This form asks for neither an account id nor an email, so values left from an earlier
        // account are cleared instead of being mixed with the new one.
        m_settings->setBitbucketAccountId(QString());
        m_settings->setBitbucketEmail(QString());
        // A failed check still leaves the details stored, only with this flag false, which brings
        // up the warning icon and the note in the connected panel.
        m_settings->setBitbucketVerified(found.has_value());
        // Empties the form, so the key does not stay in its field, and returns to step 0, so a
        // later disconnect shows the introduction. It comes before the signal, so listeners see
        // the finished state.
        resetForm();
        Q_EMIT checkFinished(true);
    };
    // The failure text is dropped on purpose of the flow: a refusal and a network error both
    // become nullopt and are stored as unverified.
    runGuarded(this, BitbucketService::fetchWorkspace(workspace, token),
               [finish](const BitbucketWorkspace& found) { finish(found); },
               [finish](const QString&) { finish(std::nullopt); });
}

void BitbucketPane::resetForm()
{
    m_step = 0;
    // Clearing a field that had text already triggers refresh() through textChanged. An empty
    // field emits nothing, so the call at the end is still needed to show the new step.
    for (BoxedField* field : {m_user, m_workspace, m_token})
        field->field()->clear();
    m_error->setMessage(std::nullopt);
    refresh();
}

void BitbucketPane::disconnectAccount()
{
    m_settings->setBitbucketToken(QString());
    m_settings->setBitbucketEmail(QString());
    m_settings->setBitbucketUsername(QString());
    m_settings->setBitbucketDisplayName(QString());
    m_settings->setBitbucketAccountId(QString());
    m_settings->setBitbucketWorkspace(QString());
    // Back to true, so that the failed check of a removed account leaves no warning behind for the
    // next one.
    m_settings->setBitbucketVerified(true);
    // Also discards a check that is still running if the form held its details, since the fields
    // no longer match.
    resetForm();
}

void BitbucketPane::refresh()
{
    const bool isConnected = m_settings->isBitbucketConnected();
    m_connected->setVisible(isConnected);
    // Exactly one of the three panels is visible: the account when connected, otherwise the form
    // for step 1 and the introduction for any other step.
    m_intro->setVisible(!isConnected && m_step != 1);
    m_form->setVisible(!isConnected && m_step == 1);

    const QString name = m_settings->bitbucketDisplayName();
    const QString user = m_settings->bitbucketUsername();
    // The display name comes first, then "@" and the user name, then nothing, in which case the
    // line is hidden. With the name "Studio" and the user "dev1" the lines read "Studio" and
    // "@dev1 · workspace"; without the name they read "@dev1" and just the workspace.
    const QString first = !name.isEmpty() ? name : !user.isEmpty() ? QStringLiteral("@") + user : QString();
    m_firstLine->setText(first);
    m_firstLine->setVisible(!first.isEmpty());
    // The user name appears on the second line only if the display name took the first, so it is
    // never shown twice. The dot follows the same condition, as it would otherwise separate
    // nothing.
    const bool both = !name.isEmpty() && !user.isEmpty();
    // With no user name this leaves a bare "@", which is not seen because the line is hidden in
    // that case.
    m_userLine->setText(QStringLiteral("@") + user);
    m_userLine->setVisible(both);
    m_dot->setVisible(both);
    m_workspaceLine->setText(m_settings->bitbucketWorkspace());
    const bool verified = m_settings->bitbucketVerified();
    m_statusIcon->setSymbol(verified ? QStringLiteral("checkmark.circle.fill")
                                     : QStringLiteral("exclamationmark.triangle.fill"));
    m_statusIcon->setTint(verified ? Palette::success : Palette::warning);
    m_unverified->setVisible(!verified);

    m_spinner->setVisible(m_validating);
    m_connect->setVisible(!m_validating);
    // Kept up to date even while the button is hidden, so it comes back in the right state when
    // the check ends.
    m_connect->setEnabled(canConnect());
}
