/*
 * Invites people to a project's GitHub repository, lists who has access and removes collaborators
 * after a question. The constructor works out the repository from the remote address; without one
 * the sheet shows a note instead of the invite field and hides the list. Network work runs in
 * static coroutines that take copies of what they need and check that the sheet still exists
 * before touching it after a wait. An invite or a removal that worked reads the list again rather
 * than editing it locally. refresh() turns the flags, messages and list into what is visible.
 */
#include "sheets/cloud/ShareProjectSheet.h"

#include "design/Alert.h"
#include "design/AvatarView.h"
#include "design/StyledButton.h"
#include "design/Divider.h"
#include "design/FocusRing.h"
#include "design/SheetParts.h"
#include "design/TextField.h"
#include "git/GitText.h"
#include "projects/AppSettings.h"
#include "services/UserFacingMessage.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A symbol and a message in one colour family: the success line.
QWidget* messageLine(const QString& symbol, AdaptiveColor symbolColor, TokenLabel* text)
{
    auto* line = new QWidget;
    auto* layout = new QVBoxLayout(line);
    // The bottom margin belongs to the line itself, so hiding the line removes the gap as well.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addLayout(symbolRow(new SymbolView(symbol, 12, symbolColor), text, 8));
    return line;
}

} // namespace

ShareProjectSheet::ShareProjectSheet(const AppContext& context, const Project& project, QWidget* parent)
    : SheetFrame({480, 520}, parent), m_context(context), m_project(project)
{
    setObjectName(QStringLiteral("shareProjectSheet"));
    // Worked out once: the invite field, the list and the requests depend on it, so a remote added
    // while the sheet is open isn't picked up.
    if (project.remoteURL)
        m_repository = GitHubService::ownerAndRepo(*project.remoteURL);
    auto* column = this->column();

    TokenLabel* title = addHeader(QStringLiteral("person.2.fill"), Palette::accent,
                                  QStringLiteral("Invite people to collaborate. They'll need a GitHub account."));
    title->setText(QStringLiteral("Invite people"));

    if (m_repository) {
        auto* field = new TextField(QStringLiteral("GitHub username"),
                                    TextField::Look{.focusStroke = std::nullopt, .insets = {12, 8, 12, 8}, .tight = true});
        m_name = field->edit();
        m_name->setObjectName(QStringLiteral("inviteUsername"));
        m_invite = new StyledButton(ButtonStyle::primary, QStringLiteral("Invite"));
        m_invite->setObjectName(QStringLiteral("inviteButton"));
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(field, 1);
        row->addWidget(m_invite);
        column->addLayout(row);
        connect(m_name, &QLineEdit::textChanged, this, &ShareProjectSheet::refresh);
        connect(m_name, &QLineEdit::returnPressed, this, &ShareProjectSheet::invite);
        connect(m_invite, &QAbstractButton::clicked, this, &ShareProjectSheet::invite);
    } else {
        auto* note = wrappingText(QStringLiteral("Inviting people works for projects backed up to GitHub."),
                                  Palette::textSecondary, Typography::caption);
        note->setObjectName(QStringLiteral("githubOnlyNote"));
        column->addWidget(noticeBox(Palette::infoSubtle, new SymbolView(QStringLiteral("info.circle.fill"), 14, Palette::info), note));
    }
    column->addSpacing(8);

    m_successText = wrappingText(QString(), Palette::successText, Typography::caption);
    m_successText->setObjectName(QStringLiteral("successMessage"));
    m_successLine = messageLine(QStringLiteral("checkmark.circle.fill"), Palette::success, m_successText);
    column->addWidget(m_successLine);
    auto* errorLine = new ErrorLine;
    errorLine->setContentsMargins(0, 0, 0, 6);
    m_errorText = errorLine->label();
    m_errorText->setObjectName(QStringLiteral("errorMessage"));
    m_errorLine = errorLine;
    column->addWidget(m_errorLine);

    buildPeopleSection(column);

    // The section is built even without a repository because refresh() touches the widgets inside
    // it unconditionally; here it is merely hidden. The stretch below then takes over the job of
    // pushing Close to the bottom.
    m_people->setVisible(m_repository.has_value());
    column->addStretch(m_repository ? 0 : 1);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new StyledButton(ButtonStyle::secondary, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    column->addLayout(buttons);

    refresh();
    loadCollaborators();
}

// Who has access: a divider, the section label and the list area (loading, empty, or the rows).
void ShareProjectSheet::buildPeopleSection(QVBoxLayout* column)
{
    m_people = new QWidget;
    auto* people = new QVBoxLayout(m_people);
    people->setContentsMargins(0, 12, 0, 0);
    people->setSpacing(0);
    people->addWidget(new Divider);
    people->addSpacing(12);
    auto* section = new TokenLabel(QStringLiteral("PEOPLE WITH ACCESS"), Palette::textTertiary, Typography::sectionLabel);
    QFont spaced = section->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    section->setFont(spaced);
    people->addWidget(section);
    people->addSpacing(8);

    // The loading area, the empty text and the list share one spot with equal stretch. refresh()
    // shows one at a time, so that one gets the whole room.
    m_loadingArea = new QWidget;
    m_loadingArea->setObjectName(QStringLiteral("loadingCollaborators"));
    auto* loading = new QVBoxLayout(m_loadingArea);
    loading->setContentsMargins(0, 24, 0, 24);
    loading->setSpacing(8);
    loading->addStretch(1);
    loading->addWidget(new ProgressSpinner(16, Palette::textTertiary), 0, Qt::AlignHCenter);
    loading->addWidget(new TokenLabel(QStringLiteral("Loading collaborators..."), Palette::textTertiary, Typography::caption),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);
    people->addWidget(m_loadingArea, 1);
    m_emptyText = new TokenLabel(QStringLiteral("No collaborators yet. Invite someone above."), Palette::textTertiary,
                                 Typography::caption);
    m_emptyText->setObjectName(QStringLiteral("noCollaborators"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setContentsMargins(0, 24, 0, 24);
    people->addWidget(m_emptyText, 1);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("collaboratorList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rowsHolder = new QWidget;
    rowsHolder->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    scrollStop(m_scroll, QStringLiteral("Collaborators"));
    m_rows = new QVBoxLayout(rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    // This stretch must stay the last item: it keeps a short list at the top, and rebuildRows()
    // counts on it when it removes and inserts rows.
    m_rows->addStretch(1);
    m_scroll->setWidget(rowsHolder);
    people->addWidget(m_scroll, 1);
    column->addWidget(m_people, 1);
}

QString ShareProjectSheet::token() const
{
    return m_context.settings ? m_context.settings->githubToken() : QString();
}

void ShareProjectSheet::setLoading(bool loading)
{
    m_isLoading = loading;
    refresh();
}

void ShareProjectSheet::setInviting(bool inviting)
{
    m_isInviting = inviting;
    refresh();
}

void ShareProjectSheet::showCollaborators(const QList<GitHubCollaborator>& people)
{
    m_collaborators = people;
    m_isLoading = false;
    rebuildRows();
    refresh();
}

void ShareProjectSheet::showMessages(const std::optional<QString>& success, const std::optional<QString>& error)
{
    m_successMessage = success;
    m_errorMessage = error;
    refresh();
}

void ShareProjectSheet::refresh()
{
    if (m_invite) {
        m_invite->setEnabled(!m_isInviting && !GitService::trimSpacesAndTabs(m_name->text()).toString().isEmpty());
        m_invite->setText(m_isInviting ? QStringLiteral("Inviting...") : QStringLiteral("Invite"));
        setButtonBusy(m_invite, m_isInviting, QString());
    }
    m_successText->setText(m_successMessage.value_or(QString()));
    m_successLine->setVisible(m_successMessage.has_value());
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_errorLine->setVisible(m_errorMessage.has_value());
    // Exactly one of the three is shown: the spinner while loading, otherwise the empty text for 0
    // people or the list for 1 or more.
    m_loadingArea->setVisible(m_isLoading);
    m_emptyText->setVisible(!m_isLoading && m_collaborators.isEmpty());
    m_scroll->setVisible(!m_isLoading && !m_collaborators.isEmpty());
}

void ShareProjectSheet::rebuildRows()
{
    // Item 0 is taken until the closing stretch is left: with 3 old rows the count goes 4, 3, 2, 1
    // and the loop ends. A layout item doesn't own its widget, so both are deleted.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const GitHubCollaborator& person : std::as_const(m_collaborators)) {
        auto* row = new TintedBox(Palette::surface, Palette::border, 12);
        row->setObjectName(QStringLiteral("collaborator:") + person.login);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(10);
        layout->addWidget(new AvatarView(person.avatarURL, 32));
        layout->addWidget(new TokenLabel(u'@' + person.login, Palette::textPrimary, Typography::bodySemibold));
        layout->addStretch(1);
        // The owner gets a badge in place of Remove, so the sheet offers no way to take away the
        // owner's access.
        if (person.isOwner) {
            auto* badge = new TintedBox(Palette::warningSubtle, std::nullopt, 8);
            badge->setObjectName(QStringLiteral("ownerBadge"));
            auto* badgeLayout = new QHBoxLayout(badge);
            badgeLayout->setContentsMargins(8, 4, 8, 4);
            badgeLayout->addLayout(symbolRow(new SymbolView(QStringLiteral("crown.fill"), 10, Palette::warning),
                                             new TokenLabel(QStringLiteral("Owner"), Palette::warning, Typography::caption), 4));
            layout->addWidget(badge);
        } else {
            auto* remove = new StyledButton(ButtonStyle::dangerOutline, QStringLiteral("Remove"));
            remove->setObjectName(QStringLiteral("removeButton"));
            remove->setAccessibleName(QStringLiteral("Remove @") + person.login);
            // The handler keeps its own copy of the name, since person refers into
            // m_collaborators, which the next load replaces.
            const QString login = person.login;
            connect(remove, &QAbstractButton::clicked, this, [this, login] { confirmRemoval(login); });
            layout->addWidget(remove);
        }
        // Rows go in at 0, 1, 2 and so on, which keeps the order of the list and leaves the
        // stretch behind them.
        m_rows->insertWidget(at++, row);
    }
}

// Without a repository this just ends the loading state. The reads after an invite or a removal
// call loadTask() directly instead, so that they can wait for it.
void ShareProjectSheet::loadCollaborators()
{
    if (!m_repository) {
        setLoading(false);
        return;
    }
    m_errorMessage.reset();
    setLoading(true);
    loadTask(this, *m_repository, token());
}

// The arguments are copies that the coroutine holds while it is suspended. A null sheet after the
// wait means it was deleted during the read.
QCoro::Task<> ShareProjectSheet::loadTask(QPointer<ShareProjectSheet> sheet, OwnerAndRepo repository,
                                          QString token)
{
    QList<GitHubCollaborator> people;
    std::optional<QString> failure;
    try {
        people = co_await GitHubService::fetchCollaborators(repository.owner, repository.repo, token);
    } catch (const std::exception& error) {
        failure = QString::fromUtf16(u"Couldn’t load collaborators: ") + userFacingMessage(error);
    }
    if (!sheet)
        co_return;
    // A failed read keeps the old rows and a success message, so "Invite sent" can stand beside
    // the load error. The error is set before setLoading(), whose refresh() displays it.
    if (failure) {
        sheet->m_errorMessage = failure;
        sheet->setLoading(false);
        co_return;
    }
    sheet->showCollaborators(people);
}

void ShareProjectSheet::invite()
{
    if (!m_repository || !m_name)
        return;
    QString login = GitService::trimSpacesAndTabs(m_name->text()).toString();
    // Return in the field gets here even while the button is disabled, so the empty and busy
    // checks are needed here too.
    if (login.isEmpty() || m_isInviting)
        return;
    // One leading @ is dropped: "@octo" becomes "octo", while "@@octo" becomes "@octo" and goes on
    // to the check below. A lone "@" gets there as an empty name.
    if (login.startsWith(u'@'))
        login.remove(0, 1);
    if (!GitHubService::isValidLogin(login)) {
        showMessages(std::nullopt, QString::fromUtf16(u"Couldn’t invite @") + login
                                       + QString::fromUtf16(u": that isn’t a GitHub user name."));
        return;
    }
    // Set before showMessages(), whose refresh() then clears the old messages and shows the button
    // as busy in one pass.
    m_isInviting = true;
    showMessages(std::nullopt, std::nullopt);
    inviteTask(this, *m_repository, login, token());
}

QCoro::Task<> ShareProjectSheet::inviteTask(QPointer<ShareProjectSheet> sheet, OwnerAndRepo repository,
                                            QString login, QString token)
{
    bool invited = false;
    std::optional<QString> failure;
    try {
        // True is reported as an invite sent; false is reported as the person already having
        // access, which is not treated as an error.
        invited = co_await GitHubService::addCollaborator(repository.owner, repository.repo, login, token);
    } catch (const std::exception& error) {
        failure = QString::fromUtf16(u"Couldn’t invite @") + login + QStringLiteral(": ") + userFacingMessage(error);
    }
    if (!sheet)
        co_return;
    if (failure) {
        sheet->m_errorMessage = failure;
        sheet->setInviting(false);
        co_return;
    }
    // The name is cleared on success alone, so after a failure it can be corrected and sent again.
    sheet->m_name->clear();
    sheet->m_successMessage = invited ? QStringLiteral("Invite sent to @") + login + u'.'
                                      : u'@' + login + QStringLiteral(" already has access.");
    sheet->m_errorMessage.reset();
    sheet->setLoading(true);
    // The button stays busy while the list is read again, so a second invite can't start in
    // between. The sheet may be deleted during this second wait too, hence the check after it.
    co_await loadTask(sheet, repository, token);
    if (sheet)
        sheet->setInviting(false);
}

// Opens the question and returns at once; the removal starts from the answer. Cancel is the
// default button, so Return doesn't remove anyone by accident.
void ShareProjectSheet::confirmRemoval(const QString& login)
{
    auto* box = new Alert(this);
    box->setObjectName(QStringLiteral("confirmRemoval"));
    box->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    box->setText(QStringLiteral("Remove ") + login + QStringLiteral(" from this project?"));
    box->setInformativeText(QStringLiteral("They will lose access to the project on GitHub."));
    StyledButton* cancel = box->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    StyledButton* removeButton = box->addButton(QStringLiteral("Remove"), Alert::Role::destructive);
    box->setDefaultButton(cancel);
    // The name is captured by value: the alert outlasts this call, and the row whose handler
    // passed the name may be rebuilt meanwhile.
    connect(box, &Alert::buttonClicked, this, [this, login, removeButton](QAbstractButton* clicked) {
        if (clicked == removeButton)
            remove(login);
    });
    box->open();
}

void ShareProjectSheet::remove(const QString& login)
{
    if (!m_repository)
        return;
    showMessages(std::nullopt, std::nullopt);
    removeTask(this, *m_repository, login, token());
}

QCoro::Task<> ShareProjectSheet::removeTask(QPointer<ShareProjectSheet> sheet, OwnerAndRepo repository,
                                            QString login, QString token)
{
    std::optional<QString> failure;
    try {
        co_await GitHubService::removeCollaborator(repository.owner, repository.repo, login, token);
    } catch (const std::exception& error) {
        failure = QString::fromUtf16(u"Couldn’t remove @") + login + QStringLiteral(": ") + userFacingMessage(error);
    }
    if (!sheet)
        co_return;
    if (failure) {
        sheet->showMessages(std::nullopt, failure);
        co_return;
    }
    // The row goes when the fresh list arrives, so the sheet shows what GitHub reports. If that
    // read fails, the old rows come back with the load error beside this message.
    sheet->m_successMessage = u'@' + login + QStringLiteral(" has been removed.");
    sheet->setLoading(true);
    // Nothing touches the sheet after this wait, and loadTask() checks the pointer itself, so no
    // further check is needed.
    co_await loadTask(sheet, repository, token);
}
