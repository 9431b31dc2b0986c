/*
 * Lets the person enter a web server, test it, and then see it as connected with a switch for
 * automatic publishing. The form and the connected face are both built once, and refresh() picks
 * which one shows from the stored settings and the test flags. A test goes from testConnection()
 * through problemWith() to the coroutine testTask(), which ends in success, an error line, or
 * askToTrust() for an unknown host key; a trusted key starts testTask() again. Since refresh()
 * touches widgets of both faces, both must be built before anything can call it.
 */
#include "screens/settings/PublishingPane.h"

#include "design/Alert.h"
#include "design/ErrorLine.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"

#include "design/ChipButton.h"
#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "screens/settings/SettingsControls.h"
#include "screens/settings/TestServerFlow.h"
#include "services/FTPService.h"
#include "services/FTPSettings.h"
#include "sheets/publish/PublishAfterSnapshot.h"
#include "sheets/publish/ServerFolderPicker.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Serves as the port field's placeholder and as the value selectProtocol() fills in.
QString defaultPort(FTPProtocol protocol)
{
    return protocol == FTPProtocol::sftp ? QStringLiteral("22") : QStringLiteral("21");
}

// Strips only CR and LF at the two ends, because spaces can be part of a password: "\r\n my pass
// \n" becomes " my pass ".
QString trimLineBreaks(QString text)
{
    while (text.startsWith(u'\n') || text.startsWith(u'\r'))
        text.remove(0, 1);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// One segment of the protocol picker: the protocol's name on the accent when chosen.
ChipButton* protocolSegment(const QString& text)
{
    auto* segment = new ChipButton(QString(), 0, text, Typography::captionSemibold);
    segment->setCheckable(true);
    // Checking one segment unchecks the other, since both have the picker as parent. That is why
    // refresh() only ever checks one of them.
    segment->setAutoExclusive(true);
    segment->setFixedSize(60, 28);
    segment->setShape(8, 0.75, 7);
    segment->setPlacement(0, 0, QMargins(), Qt::AlignHCenter);
    segment->setLook({.fill = Palette::surface, .symbol = Palette::textSecondary, .text = Palette::textSecondary});
    segment->setChosenLook({.fill = Palette::accent, .symbol = Palette::onAccent, .text = Palette::onAccent});
    return segment;
}

// The Other_Format test catches invisible characters such as a zero-width space, which isSpace()
// lets through and which can slip in with a paste.
bool hasControlOrBlank(const QString& value)
{
    for (const QChar c : value) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}
}

// Without a store, refresh() sees an empty project list and the waiting note stays hidden.
PublishingPane::PublishingPane(AppSettings* settings, QWidget* parent) : PublishingPane(settings, nullptr, parent) {}

PublishingPane::PublishingPane(AppSettings* settings, ProjectStore* store, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_store(store)
{
    auto* column = plainColumn(this);

    // Both builders come before the connections and loadDraft(), because refresh() uses the
    // widgets they create without checking them.
    buildConnected(column);
    buildForm(column);

    connect(settings, &AppSettings::namingStyleChanged, this, &PublishingPane::refresh);
    connect(settings, &AppSettings::autoPublishEnabledChanged, this, &PublishingPane::refresh);
    if (store)
        connect(store, &ProjectStore::projectsChanged, this, &PublishingPane::refresh);
    // Comes last: it fills the fields and ends in the refresh() that first decides which face is
    // visible.
    loadDraft();
}

// Connected: the host and automatic publishing.
void PublishingPane::buildConnected(QVBoxLayout* column)
{
    AppSettings* settings = m_settings;
    m_connected = new QWidget();
    auto* connected = plainColumn(m_connected);
    m_host = new TokenLabel(QString(), Palette::textSecondary, Typography::caption);
    m_host->setObjectName(QStringLiteral("ftpConnectedHost"));
    auto* disconnect = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Disconnect"));
    disconnect->setObjectName(QStringLiteral("ftpDisconnectButton"));
    connect(disconnect, &QAbstractButton::clicked, this, &PublishingPane::disconnectServer);
    QWidget* hostControl = connectedControl(
        new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, Palette::success), m_host, disconnect);
    // The empty description is filled by refresh(), as it names the stored protocol. The automatic
    // publishing row below gets its texts there too, as they depend on the naming style.
    m_connectionRow = new SettingsRow(QStringLiteral("FTP connection"), QString(), true, hostControl);
    m_connectionRow->setObjectName(QStringLiteral("ftpConnectionRow"));
    connected->addWidget(m_connectionRow);
    m_autoPublish = new VimboToggle(settings->autoPublishEnabled());
    m_autoPublish->setObjectName(QStringLiteral("autoPublishToggle"));
    // Listens to clicked, not toggled: refresh() calls setChecked(), which emits no clicked, so
    // showing the stored value never writes it back.
    connect(m_autoPublish, &QAbstractButton::clicked, this, [this](bool on) { m_settings->setAutoPublishEnabled(on); });
    m_autoRow = new SettingsRow(QString(), QString(), false, m_autoPublish);
    m_autoRow->setObjectName(QStringLiteral("autoPublishRow"));
    connected->addWidget(m_autoRow);
    m_waiting = new TokenLabel(PublishAfterSnapshot::waitingSentence(), Palette::textSecondary, Typography::caption);
    m_waiting->setWordWrap(true);
    m_waiting->setObjectName(QStringLiteral("autoPublishWaitsNote"));
    m_waiting->setContentsMargins(0, 0, 0, 8);
    connected->addWidget(m_waiting);
    m_noEncryptionNote = warningLine(QString::fromUtf16(
        u"This server offers no encryption: your password and files travel unencrypted. SFTP is recommended."));
    m_noEncryptionNote->setObjectName(QStringLiteral("ftpNoEncryptionNote"));
    connected->addWidget(m_noEncryptionNote);
    column->addWidget(m_connected);
}

// The form.
void PublishingPane::buildForm(QVBoxLayout* column)
{
    m_form = new QWidget();
    auto* form = plainColumn(m_form);
    auto* picker = new TintedBox(Palette::surface, Palette::border, 10);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(0);
    m_ftpSegment = protocolSegment(QStringLiteral("FTP"));
    m_ftpSegment->setObjectName(QStringLiteral("ftpSegment"));
    m_sftpSegment = protocolSegment(QStringLiteral("SFTP"));
    m_sftpSegment->setObjectName(QStringLiteral("sftpSegment"));
    segments->addWidget(m_ftpSegment);
    segments->addWidget(m_sftpSegment);
    // As clicked comes only from a press and not from setChecked(), the refresh() that marks a
    // segment does not select the protocol again or reopen the warning.
    connect(m_ftpSegment, &QAbstractButton::clicked, this, [this] { selectProtocol(FTPProtocol::ftp); });
    connect(m_sftpSegment, &QAbstractButton::clicked, this, [this] { selectProtocol(FTPProtocol::sftp); });
    form->addWidget(new SettingsRow(QStringLiteral("Protocol"), QStringLiteral("FTP or SFTP (encrypted)"), true, picker));
    m_ftpWarning = warningLine(QStringLiteral("FTP sends files without encryption. SFTP is recommended for security."));
    m_ftpWarning->setObjectName(QStringLiteral("ftpWarningLine"));
    form->addWidget(m_ftpWarning);

    m_hostField = new BoxedField(200, QStringLiteral("ftp.example.com"), false);
    m_hostField->field()->setObjectName(QStringLiteral("ftpHostField"));
    m_portField = new BoxedField(80, QStringLiteral("21"), false);
    m_portField->field()->setObjectName(QStringLiteral("ftpPortField"));
    m_userField = new BoxedField(180, QStringLiteral("your-username"), false);
    m_userField->field()->setObjectName(QStringLiteral("ftpUserField"));
    m_passwordField = new BoxedField(180, QStringLiteral("••••••••"), true);
    m_passwordField->field()->setObjectName(QStringLiteral("ftpPasswordField"));
    const std::tuple<const char*, const char*, BoxedField*> rows[] = {
        {"Host", "Your FTP server address", m_hostField},
        {"Port", "Usually 21 (FTP) or 22 (SFTP)", m_portField},
        {"Username", "Your FTP login username", m_userField},
        {"Password", "Your FTP login password", m_passwordField},
    };
    // Each text change runs refresh(), so the test button follows the fields as they fill. The
    // accessible name is set because the visible label belongs to the row, not to the line edit.
    for (const auto& [label, description, field] : rows) {
        field->field()->setAccessibleName(QString::fromLatin1(label));
        form->addWidget(new SettingsRow(QString::fromLatin1(label), QString::fromLatin1(description), true, field));
        connect(field->field(), &QLineEdit::textChanged, this, &PublishingPane::refresh);
    }

    auto* testRow = new QHBoxLayout();
    testRow->setContentsMargins(0, 12, 0, 12);
    testRow->setSpacing(12);
    m_test = new StyledButton(ButtonStyle::primary, QStringLiteral("Test Connection"));
    m_test->setObjectName(QStringLiteral("ftpTestButton"));
    connect(m_test, &QAbstractButton::clicked, this, [this] { testConnection(); });
    testRow->addWidget(m_test);
    testRow->addStretch();
    form->addLayout(testRow);

    auto* hintText = new TokenLabel(QStringLiteral("You can find these details in your hosting provider’s control "
                                                   "panel (cPanel, Plesk, etc.)."),
                                    Palette::textTertiary, Typography::small);
    hintText->setWordWrap(true);
    auto* hint = new QVBoxLayout();
    hint->addWidget(hintText);
    form->addWidget(instructionBox(hint, 0.6));
    form->addSpacing(8);
    m_error = new ErrorLine(settingsErrorLook);
    m_error->hide();
    m_error->setObjectName(QStringLiteral("ftpError"));
    form->addWidget(m_error);
    column->addWidget(m_form);
}

// Left to QWidget's destructor, a child alert would go only after this class's members. Cutting
// its connections to the pane before the delete keeps a signal sent while it closes from running
// useSftpInstead() on a pane being destroyed.
PublishingPane::~PublishingPane()
{
    if (m_warning) {
        m_warning->disconnect(this);
        delete m_warning.data();
    }
}

// The protocol is set first because each setText() that changes a field runs refresh(), which
// reads it. The closing refresh() covers the case where no text changed. setText() also clears the
// fields' modified flags, on which holdsUnsavedDetails() relies.
void PublishingPane::loadDraft()
{
    m_protocol = m_settings->ftpProtocol();
    m_hostField->field()->setText(m_settings->ftpHost());
    m_portField->field()->setText(m_settings->ftpPort());
    m_userField->field()->setText(m_settings->ftpUsername());
    m_passwordField->field()->setText(m_settings->ftpPassword());
    refresh();
}

// Until this runs, a new pane shows the form even when complete settings are stored. It only ever
// sets the flag, and it leaves m_noEncryption alone, so the note about missing encryption needs a
// test passed in this pane.
void PublishingPane::screenShown()
{
    if (m_settings->isFTPConfigured())
        m_testSuccess = true;
    refresh();
}

QString PublishingPane::draftPort() const
{
    return m_portField->field()->text();
}

QString PublishingPane::error() const
{
    return m_error->text();
}

// Needs both an edit by hand and a real difference. isModified() is true only after the person's
// own edits, so filling the fields from code does not count. The stored values are trimmed like
// the draft: typing "example.com " over a stored "example.com" gives false.
bool PublishingPane::holdsUnsavedDetails() const
{
    bool typed = false;
    for (const BoxedField* field : {m_hostField, m_portField, m_userField, m_passwordField})
        typed = typed || field->field()->isModified();
    if (!typed)
        return false;
    const FTPConfig typedConfig = draft();
    const FTPConfig stored{m_settings->ftpHost().trimmed(), m_settings->ftpPort().trimmed(),
                           m_settings->ftpUsername().trimmed(), trimLineBreaks(m_settings->ftpPassword()),
                           m_settings->ftpProtocol()};
    return typedConfig.host != stored.host || typedConfig.port != stored.port
        || typedConfig.username != stored.username || typedConfig.password != stored.password
        || typedConfig.ftpProtocol != stored.ftpProtocol;
}

// isVisibleTo() asks whether the note would show if the pane did, so the answer holds while the
// pane is off screen. It is also empty while the form replaces the connected face.
QString PublishingPane::waitingNote() const
{
    return m_waiting->isVisibleTo(this) ? m_waiting->text() : QString();
}

FTPConfig PublishingPane::draft() const
{
    return FTPConfig{m_hostField->field()->text().trimmed(), m_portField->field()->text().trimmed(),
                     m_userField->field()->text().trimmed(), trimLineBreaks(m_passwordField->field()->text()),
                     m_protocol};
}

// Checks host, port, username and password in that order and reports only the first problem.
QString PublishingPane::problemWith(const FTPConfig& config)
{
    const QString host = FTPService::normalizedHost(config.host);
    if (!FTPService::isSafeServerValue(host) || host.contains(u'@') || hasControlOrBlank(host))
        return QStringLiteral("The host isn’t a server address. Enter it without spaces, “@” or a leading “-”.");
    // A colon is accepted only inside a bracketed IPv6 address: "[::1]" has 5 characters, so
    // mid(1, 3) passes "::1" to the check. "example.com:21" gets the hint about the Port field
    // instead.
    const bool ipv6 = host.startsWith(u'[') && FTPService::isIPv6Literal(host.mid(1, host.size() - 2));
    if (host.contains(u':') && !ipv6)
        return QStringLiteral("The host isn’t a server address. Enter the port in the Port field, not after the host.");
    // In URL syntax these characters end the host part, so "example.com/www" would name more than
    // a server.
    if (host.contains(u'/') || host.contains(u'#') || host.contains(u'?'))
        return QStringLiteral("The host isn’t a server address. Enter only the server’s name, without “/”, “#” or “?”.");
    // An empty port is allowed. "abc" fails to parse, "0" and "65536" are out of range, and the
    // sign test is there because toInt() would read "+21" as 21.
    if (!config.port.isEmpty()) {
        bool ok = false;
        const int port = config.port.toInt(&ok);
        if (!ok || port < 1 || port > 65535 || config.port.startsWith(u'+') || config.port.startsWith(u'-'))
            return QStringLiteral("The port must be a number from 1 to 65535, or empty for the usual one.");
    }
    // Unlike the host, the username has no separate test for "@".
    if (!FTPService::isSafeServerValue(config.username) || hasControlOrBlank(config.username))
        return QStringLiteral("The username can’t contain spaces or start with “-”.");
    // The test button is disabled for an empty password, but testConnection() can also be called
    // directly.
    if (config.password.isEmpty())
        return QStringLiteral("Enter your password.");
    return {};
}

// Replaces the port only when it is empty or one of the two usual ones: choosing SFTP turns "21"
// into "22", while "2222" stays. m_protocol is set before the port because setText() may run
// refresh() at once.
void PublishingPane::selectProtocol(FTPProtocol protocol)
{
    m_protocol = protocol;
    const QString port = m_portField->field()->text().trimmed();
    if (port.isEmpty() || port == QLatin1String("21") || port == QLatin1String("22"))
        m_portField->field()->setText(defaultPort(protocol));
    refresh();
    // Pressing FTP asks again even when FTP is already chosen.
    if (protocol == FTPProtocol::ftp)
        showWarning();
}

// Only an empty port or "21" becomes "22"; another port the person entered is kept.
void PublishingPane::useSftpInstead()
{
    m_protocol = FTPProtocol::sftp;
    const QString port = m_portField->field()->text().trimmed();
    if (port.isEmpty() || port == QLatin1String("21"))
        m_portField->field()->setText(QStringLiteral("22"));
    refresh();
}

// Only builds the alert; opening it and acting on the answer are left to the caller.
Alert* PublishingPane::createFtpWarning(QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("ftpInsecureAlert"));
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setText(QStringLiteral("FTP is not secure"));
    alert->setInformativeText(QStringLiteral("FTP sends your password and files without encryption. Anyone on "
                                             "your network could see them. SFTP is strongly recommended."));
    StyledButton* ftp = alert->addButton(QStringLiteral("Continue with FTP"), Alert::Role::reject);
    ftp->setObjectName(QStringLiteral("continueFtpButton"));
    StyledButton* sftp = alert->addButton(QStringLiteral("Use SFTP instead"), Alert::Role::accept);
    sftp->setObjectName(QStringLiteral("useSftpButton"));
    alert->setDefaultButton(sftp);
    return alert;
}

void PublishingPane::showWarning()
{
    // An alert that still exists is not doubled, and the QPointer turns null once it is destroyed.
    if (m_warning)
        return;
    m_warning = createFtpWarning(this);
    // Found by object name, so the name must match the one set in createFtpWarning(); otherwise
    // the lookup gives null and the SFTP answer does nothing.
    auto* sftp = m_warning->findChild<StyledButton*>(QStringLiteral("useSftpButton"));
    // "Continue with FTP" needs no branch, because selectProtocol() has already set FTP.
    connect(m_warning, &Alert::buttonClicked, this, [this, sftp](QAbstractButton* clicked) {
        if (clicked == sftp)
            useSftpInstead();
    });
    m_warning->open();
}

void PublishingPane::testConnection()
{
    if (m_testing)
        return;
    // The same copy is checked and tested, so edits made during the test cannot change what is
    // being tested.
    const FTPConfig config = draft();
    const QString problem = problemWith(config);
    if (!problem.isEmpty()) {
        m_error->setMessage(problem);
        return;
    }
    // Set before the task starts: a QCoro task runs at once up to its first suspension, and
    // testTask() clears the flag when it ends. Setting it afterwards could leave the pane busy for
    // good.
    m_testing = true;
    m_error->setMessage(std::nullopt);
    refresh();
    testTask(QPointer(this), m_settings, config);
}

// Static and with its arguments by value, so the coroutine owns all it needs across the wait and
// can outlive the pane.
QCoro::Task<> PublishingPane::testTask(QPointer<PublishingPane> self, QPointer<AppSettings> settings, FTPConfig config)
{
    // Read before the wait, while the caller guarantees a living pane. It is the field's raw text,
    // whereas config holds the trimmed host.
    const QString typedHost = self->m_hostField->field()->text();
    const TestServer::Result result = co_await TestServer::run({std::move(settings), config, typedHost});
    // The pane may have been destroyed during the wait, so self has to be checked before any use.
    if (!self)
        co_return;
    self->m_testing = false;
    // No testFinished here: the test stays open until the person answers. The refresh() ends the
    // busy look while the question is shown.
    if (result.unknownKey) {
        self->refresh();
        self->askToTrust(config, *result.unknownKey);
        co_return;
    }
    const QString& failure = result.failure;
    if (failure.isEmpty()) {
        self->m_testSuccess = true;
        self->m_noEncryption = result.noEncryption;
    } else {
        self->m_error->setMessage(failure);
    }
    // The pane is brought up to date before the signal, so receivers read the new state.
    self->refresh();
    Q_EMIT self->testFinished(failure.isEmpty());
}

void PublishingPane::askToTrust(FTPConfig config, const QString& fingerprint)
{
    Alert* alert = ServerFolderPicker::hostKeyQuestion(FTPService::normalizedHost(config.host), fingerprint, this);
    // Relies on hostKeyQuestion() putting the trusting button last in the alert's list.
    QAbstractButton* trust = alert->buttons().constLast();
    QPointer<PublishingPane> self(this);
    connect(alert, &QDialog::finished, this, [self, alert, trust, config, fingerprint]() mutable {
        if (!self)
            return;
        // Listening to finished makes closing the question without a button count as a refusal
        // too, which ends the test as failed.
        if (alert->clickedButton() != trust) {
            self->m_error->setMessage(ServerFolderPicker::untrustedSentence());
            Q_EMIT self->testFinished(false);
            return;
        }
        // The key goes into the copy that was tested, so the trust applies to the host in the
        // question even if the form was edited since. Calling testConnection() instead would build
        // a new draft without the key.
        config.acceptedHostKey = fingerprint;
        self->m_testing = true;
        self->m_error->setMessage(std::nullopt);
        self->refresh();
        testTask(self, self->m_settings, config);
    });
    alert->open();
}

// The settings are cleared first because loadDraft() copies them into the form, and the flags
// before it because its refresh() reads them.
void PublishingPane::disconnectServer()
{
    m_settings->clearFTP();
    m_testSuccess = false;
    m_noEncryption = false;
    loadDraft();
}

// Derives everything visible from the settings, the flags and the draft. It writes no setting, so
// it can run after any change and as often as needed.
void PublishingPane::refresh()
{
    // Both are required: complete stored settings alone keep the form open until a test passes or
    // screenShown() accepts them.
    const bool isConnected = m_settings->isFTPConfigured() && m_testSuccess;
    m_connected->setVisible(isConnected);
    m_form->setVisible(!isConnected);
    m_host->setText(m_settings->ftpHost());
    m_noEncryptionNote->setVisible(m_noEncryption && m_settings->ftpProtocol() == FTPProtocol::ftp);
    m_connectionRow->setDescription(QStringLiteral("Your projects can be published via ") +
                                    toString(m_settings->ftpProtocol()).toUpper());
    m_autoRow->setLabel(text(Term::autoPublish, m_settings->namingStyle()));
    m_autoRow->setDescription(text(Term::autoPublishDescription, m_settings->namingStyle()));
    m_autoPublish->setChecked(m_settings->autoPublishEnabled());
    const QList<Project> projects = m_store ? m_store->projects() : QList<Project>();
    m_waiting->setVisible(std::any_of(projects.begin(), projects.end(), [this](const Project& project) {
        return PublishAfterSnapshot::waitsForSheet(project, *m_settings);
    }));

    (m_protocol == FTPProtocol::sftp ? m_sftpSegment : m_ftpSegment)->setChecked(true);
    // Follows the draft's protocol, while the note about missing encryption above follows the
    // stored one.
    m_ftpWarning->setVisible(m_protocol == FTPProtocol::ftp);
    m_portField->placeholder()->setText(defaultPort(m_protocol));
    const FTPConfig config = draft();
    // A password of only blanks counts as missing here; the trimming is just for this check and
    // does not alter the draft.
    const bool complete = !config.host.isEmpty() && !config.username.isEmpty() && !config.password.trimmed().isEmpty();
    m_test->setEnabled(complete && !m_testing);
    setButtonBusy(m_test, m_testing, QString());
    // Sent on every refresh, even when nothing changed, so receivers should ask
    // holdsUnsavedDetails() rather than assume a difference.
    Q_EMIT detailsChanged();
}
